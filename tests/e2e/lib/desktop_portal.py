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

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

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


class Portal:
    def __init__(self, bus, value):
        self.bus = bus
        self.value = value

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        space, key = parameters.unpack()
        if method != "Read" or (space, key) != (NAMESPACE, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
            return
        # The value in a variant, itself the reply's one variant.
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", GLib.Variant("u", self.value)),)))

    def on_input(self, channel, condition):
        line = sys.stdin.readline()
        if not line:
            self.loop.quit()
            return False
        self.value = int(line)
        self.bus.emit_signal(None, PATH, INTERFACE, "SettingChanged",
                             GLib.Variant("(ssv)", (NAMESPACE, KEY, GLib.Variant("u", self.value))))
        self.bus.flush_sync(None)
        return True


def main():
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    portal = Portal(bus, int(sys.argv[1]) if len(sys.argv) > 1 else 2)
    portal.loop = loop
    interface = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML).interfaces[0]
    bus.register_object(PATH, interface, portal.on_call, None, None)

    def acquired(*_):
        print("ready", flush=True)

    def lost(*_):
        print(f"error could not own {NAME}", flush=True)
        sys.exit(1)

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, portal.on_input)
    loop.run()


if __name__ == "__main__":
    main()
