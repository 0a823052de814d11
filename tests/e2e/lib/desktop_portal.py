#!/usr/bin/python3
"""The desktop portal's appearance setting, for tests.

Owns org.freedesktop.portal.Desktop on the session bus and serves
org.freedesktop.portal.Settings at /org/freedesktop/portal/desktop as an
older portal does: Read alone, its value wrapped in two variants, and no
ReadOne. The one setting it knows is org.freedesktop.appearance color-scheme,
first the number given as its argument (2, light, without one). Prints "ready"
once it owns the name (or "error <text>" before it exits with status 1). Each
line on its standard input is a new value: it is kept and announced with
SettingChanged. It ends when its standard input closes.

Run it with the system Python, which has the GObject bindings:
    /usr/bin/python3 tests/e2e/lib/desktop_portal.py [VALUE]
"""

import sys

from bus_service import Gio, GLib, serve

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"
INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>
"""


def main():
    value = int(sys.argv[1]) if len(sys.argv) > 1 else 2

    def on_call(_connection, method, parameters, invocation):
        nonlocal value
        space, key = parameters.unpack()
        if method != "Read" or (space, key) != (NAMESPACE, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
            return
        # The value in a variant, itself the reply's one variant.
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", GLib.Variant("u", value)),)))

    def on_line(connection, line):
        nonlocal value
        value = int(line)
        connection.emit_signal(None, PATH, INTERFACE, "SettingChanged",
                               GLib.Variant("(ssv)", (NAMESPACE, KEY, GLib.Variant("u", value))))
        connection.flush_sync(None)

    return serve(Gio.BusType.SESSION, NAME, PATH, INTERFACE_XML, on_call, on_line)


if __name__ == "__main__":
    sys.exit(main())
