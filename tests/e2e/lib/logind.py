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

from bus_service import Gio, GLib, reply, serve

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


def main():
    def on_line(connection, command):
        if command == "quit":
            reply("ok true")
            return False
        if command in ("sleep", "wake"):
            connection.emit_signal(None, PATH, INTERFACE, "PrepareForSleep", GLib.Variant("(b)", (command == "sleep",)))
            connection.flush_sync(None)
            reply("ok true")
        else:
            reply("error unknown command: " + command)
        return True

    return serve(Gio.BusType.SYSTEM, NAME, PATH, MANAGER_XML, None, on_line)


if __name__ == "__main__":
    sys.exit(main())
