#!/usr/bin/python3
"""A desktop service for tests that has hung: it owns the bus names it is given
and never answers a method call sent to them (no reply, no error), so each
caller waits until its own time limit passes.

Prints "ready" once it owns every name (or "error <text>" before it exits with
status 1), and ends when its standard input closes.

Run it with the system Python, which has the GObject bindings:
    /usr/bin/python3 tests/support/unanswering_service.py org.freedesktop.Notifications ...
"""

import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def main():
    names = sys.argv[1:]
    if not names:
        print("error no bus names given", flush=True)
        sys.exit(1)
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    # Dropped before GDBus would answer them, even for an unknown object or
    # org.freedesktop.DBus.Properties; kept, so nothing is freed that a reply needs.
    held = []

    def swallow(_connection, message, incoming):
        if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
            held.append(message)
            return None
        return message

    bus.add_filter(swallow)
    owned = set()

    def acquired(_connection, name):
        owned.add(name)
        if owned == set(names):
            print("ready", flush=True)

    def lost(_connection, name):
        print(f"error could not own {name}", flush=True)
        sys.exit(1)

    for name in names:
        Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, lambda *_: loop.quit() or False)
    loop.run()


if __name__ == "__main__":
    main()
