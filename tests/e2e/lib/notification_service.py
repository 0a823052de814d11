#!/usr/bin/python3
"""A desktop notification service for tests that records what it is sent.

Owns org.freedesktop.Notifications on the session bus and answers Notify,
GetCapabilities, GetServerInformation and CloseNotification as a desktop's
service would, without showing anything. Prints "ready" once it owns the name
(or "error <text>" before it exits with status 1), then one JSON line per
Notify call:
    {"app_name": ..., "app_icon": ..., "summary": ..., "body": ..., "hints": {...}}
It ends when its standard input closes. GetCapabilities lists "body" alone, or
the capabilities given as one comma-separated argument ("body,body-markup").

Run it with the system Python, which has the GObject bindings:
    /usr/bin/python3 tests/e2e/lib/notification_service.py [CAPABILITIES]
"""

import json
import sys

from bus_service import Gio, GLib, serve

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def plain(value):
    """A hint's value as JSON can hold it."""
    unpacked = value.unpack() if isinstance(value, GLib.Variant) else value
    try:
        json.dumps(unpacked)
        return unpacked
    except TypeError:
        return str(unpacked)


def main():
    capabilities = sys.argv[1].split(",") if len(sys.argv) > 1 else ["body"]
    next_id = 1

    def on_call(_connection, method, parameters, invocation):
        nonlocal next_id
        if method == "Notify":
            app_name, replaces, icon, summary, body, _actions, hints, _timeout = parameters.unpack()
            notification_id = replaces or next_id
            next_id += 1
            record = {
                "app_name": app_name,
                "app_icon": icon,
                "summary": summary,
                "body": body,
                "hints": {key: plain(value) for key, value in hints.items()},
            }
            print(json.dumps(record), flush=True)
            invocation.return_value(GLib.Variant("(u)", (notification_id,)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("recorder", "tests", "1", "1.2")))
        else:
            invocation.return_value(None)

    # Any line on its input ends it, as its closing does.
    return serve(Gio.BusType.SESSION, NAME, PATH, INTERFACE_XML, on_call, lambda *_: False)


if __name__ == "__main__":
    sys.exit(main())
