#!/usr/bin/python3
"""A stand-in logind for tests: owns org.freedesktop.login1 on the system bus
that DBUS_SYSTEM_BUS_ADDRESS names, and announces a sleep when told to.

Control protocol: one command per line on standard input, one reply line per
command on standard output. The first line is "ready" once it owns the name,
or "error <text>" before it exits with status 1.

    sleep    emits PrepareForSleep(true), as before a suspend  -> ok true
    wake     emits PrepareForSleep(false), as after it         -> ok true
    quit     ok true, then exits 0 (so does the end of input)
"""

import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.login1"
PATH = "/org/freedesktop/login1"
INTERFACE = "org.freedesktop.login1.Manager"

MANAGER_XML = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <signal name="PrepareForSleep"><arg name="start" type="b"/></signal>
  </interface>
</node>
"""


def reply(text):
    print(text, flush=True)


def main():
    loop = GLib.MainLoop()
    try:
        connection = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    except GLib.Error as error:
        reply("error " + error.message)
        return 1
    interface = Gio.DBusNodeInfo.new_for_xml(MANAGER_XML).interfaces[0]
    connection.register_object(PATH, interface, None, None, None)

    def prepare_for_sleep(start):
        connection.emit_signal(None, PATH, INTERFACE, "PrepareForSleep", GLib.Variant("(b)", (start,)))
        connection.flush_sync(None)

    def on_line(source, condition):
        line = sys.stdin.readline()
        command = line.strip()
        if not line or command == "quit":
            if line:
                reply("ok true")
            loop.quit()
            return False
        if command in ("sleep", "wake"):
            prepare_for_sleep(command == "sleep")
            reply("ok true")
        else:
            reply("error unknown command: " + command)
        return True

    def acquired(*_):
        reply("ready")
        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_line)

    def lost(*_):
        reply("error could not own " + NAME)
        loop.quit()

    Gio.bus_own_name_on_connection(connection, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
