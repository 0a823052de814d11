"""What the tests' stand-in D-Bus services share: one object on a bus under a
name they own, "ready" on standard output once the name is theirs (or
"error <text>" and exit status 1), and their standard input read a line at a
time until it closes, which ends them.

The stand-ins run with the system Python, which has the GObject bindings.
"""

import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402,F401  (GLib for the stand-ins)


def reply(text):
    print(text, flush=True)


def serve(bus_type, name, path, interface_xml, on_call=None, on_line=None):
    """Serves `interface_xml`'s first interface at `path` under `name` on the
    bus of `bus_type`. `on_call(connection, method, parameters, invocation)`
    answers its methods; `on_line(connection, line)` takes each line of
    standard input, stripped, once the name is owned, and returns False to
    end. Returns the exit status."""
    loop = GLib.MainLoop()
    try:
        connection = Gio.bus_get_sync(bus_type, None)
    except GLib.Error as error:
        reply("error " + error.message)
        return 1
    interface = Gio.DBusNodeInfo.new_for_xml(interface_xml).interfaces[0]

    def called(connection, _sender, _path, _interface, method, parameters, invocation):
        on_call(connection, method, parameters, invocation)

    connection.register_object(path, interface, called if on_call else None, None, None)
    status = 0

    def read_line(*_):
        line = sys.stdin.readline()
        if not line or (on_line and on_line(connection, line.strip()) is False):
            loop.quit()
            return False
        return True

    def acquired(*_):
        reply("ready")
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IOCondition.IN | GLib.IOCondition.HUP, read_line)

    def lost(*_):
        nonlocal status
        reply("error could not own " + name)
        status = 1
        loop.quit()

    Gio.bus_own_name_on_connection(connection, name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
    loop.run()
    return status
