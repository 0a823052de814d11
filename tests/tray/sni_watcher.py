#!/usr/bin/python3
"""A StatusNotifierWatcher for tests: the desktop side of a tray icon.

Owns org.kde.StatusNotifierWatcher on the session bus, records the items that
register, and lets a test read and click their menus over com.canonical.dbusmenu.

Run it with the system Python, which has the GObject bindings:
    /usr/bin/python3 tests/tray/sni_watcher.py

Control protocol: one command per line on standard input, exactly one reply
line per command on standard output, in order. The first line the watcher
prints is "ready" once it owns the name, or "error <text>" before it exits with
status 1 (for instance when another watcher owns the name). Replies are
    ok <JSON value>
    error <text>
Standard error carries diagnostics only. End of input or "quit" ends it.

ITEM selects a registered item: its 0-based position in the registration order
("0"), "pid=<process id>", or its bus name (":1.42").

    items                        ok [{"service": ":1.42", "path": "/org/...", "pid": 1234}, ...]
    wait-items COUNT [MS]        like "items", once at least COUNT items are registered;
                                 "error timeout" after MS milliseconds (default 5000)
    properties ITEM              ok {"Id": ..., "Status": ..., "IconName": ..., "IconThemePath": ...,
                                     "Title": ..., "Menu": ..., ...}  (org.kde.StatusNotifierItem)
    menu ITEM                    ok "/object/path/of/the/menu"
    layout ITEM                  ok [{"id": 1, "label": "Show", "enabled": true, "visible": true,
                                      "type": "standard", "toggle-type": "", "toggle-state": -1}, ...]
                                 top-level entries in order, from com.canonical.dbusmenu.GetLayout(0, -1, []);
                                 labels as dbusmenu carries them ("__" for a literal "_"); a check item
                                 has "toggle-type" "checkmark" and "toggle-state" 1 (on) or 0 (off)
    click ITEM LABEL             sends Event(id, "clicked", <int32 0>, 0) to the entry with that
                                 label (the rest of the line) -> ok {"id": 1}
    click-id ITEM ID             the same for a dbusmenu entry id
    hold-registrations COUNT     leaves the next COUNT RegisterStatusNotifierItem calls unanswered
                                 and unrecorded, like a watcher that missed them -> ok true
    stop                         gives up the name and forgets every item, as a watcher that
                                 exits would; the process stays for "start"
    start                        owns the name again -> ok true
    quit                         ok true, then exits 0

Example from bash:
    coproc W { /usr/bin/python3 sni_watcher.py; }
    read -r line <&"${W[0]}"                      # ready
    echo "wait-items 1 5000" >&"${W[1]}"; read -r line <&"${W[0]}"
    echo "click pid=$APP_PID Quit" >&"${W[1]}"; read -r line <&"${W[0]}"
"""

import json
import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
CALL_TIMEOUT_MS = 5000
DEFAULT_WAIT_MS = 5000

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


class CommandError(Exception):
    pass


def log(text):
    print("sni_watcher: " + text, file=sys.stderr, flush=True)


class Item:
    def __init__(self, service, path, pid):
        self.service = service
        self.path = path
        self.pid = pid
        self.watch_id = 0

    def key(self):
        return self.service + self.path

    def describe(self):
        return {"service": self.service, "path": self.path, "pid": self.pid}


class Watcher:
    def __init__(self, loop):
        self.loop = loop
        self.connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self.items = []
        self.registration_id = 0
        self.owner_id = 0
        self.on_name_result = None  # called with True (acquired) or False (lost)
        self.waiters = []  # (count, callback)
        self.registrations_to_hold = 0
        self.held_registrations = []  # unanswered invocations, kept so that none is answered

    # --- the watcher on the bus ---------------------------------------------

    def start(self, on_result):
        if self.owner_id:
            on_result(True)
            return
        self.registration_id = self.connection.register_object(
            WATCHER_PATH, self.interface, self.handle_method_call, self.handle_get_property, None
        )
        self.on_name_result = on_result
        self.owner_id = Gio.bus_own_name_on_connection(
            self.connection,
            WATCHER_NAME,
            Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
            self.name_acquired,
            self.name_lost,
        )

    def stop(self):
        if self.owner_id:
            Gio.bus_unown_name(self.owner_id)
            self.owner_id = 0
        if self.registration_id:
            self.connection.unregister_object(self.registration_id)
            self.registration_id = 0
        for item in self.items:
            Gio.bus_unwatch_name(item.watch_id)
        self.items = []
        self.held_registrations = []

    def name_acquired(self, _connection, _name):
        self.emit("StatusNotifierHostRegistered", None)
        self.report_name_result(True)

    def name_lost(self, _connection, _name):
        self.report_name_result(False)

    def report_name_result(self, acquired):
        callback, self.on_name_result = self.on_name_result, None
        if callback:
            callback(acquired)
        elif not acquired:
            log("lost the name " + WATCHER_NAME)

    def emit(self, signal, parameters):
        self.connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, signal, parameters)

    def handle_method_call(self, _connection, sender, _path, _interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem" and self.registrations_to_hold > 0:
            self.registrations_to_hold -= 1
            self.held_registrations.append(invocation)
            log("held a registration from " + sender)
        elif method == "RegisterStatusNotifierItem":
            (service,) = parameters.unpack()
            # Indicators pass their object path; plain items pass their bus name.
            if service.startswith("/"):
                self.register_item(sender, service)
            else:
                self.register_item(service, "/StatusNotifierItem")
            invocation.return_value(None)
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def handle_get_property(self, _connection, _sender, _path, _interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [item.key() for item in self.items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def register_item(self, service, path):
        if any(item.service == service and item.path == path for item in self.items):
            return
        try:
            (pid,) = self.connection.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", GLib.Variant("(s)", (service,)),
                GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None,
            ).unpack()
        except GLib.Error:
            pid = 0
        item = Item(service, path, pid)
        item.watch_id = Gio.bus_watch_name_on_connection(
            self.connection, service, Gio.BusNameWatcherFlags.NONE, None,
            lambda _c, _n, item=item: self.forget_item(item),
        )
        self.items.append(item)
        log("registered %s%s (pid %d)" % (service, path, pid))
        self.emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item.key(),)))
        self.wake_waiters()

    def forget_item(self, item):
        if item not in self.items:
            return
        Gio.bus_unwatch_name(item.watch_id)
        self.items.remove(item)
        self.emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item.key(),)))

    def wake_waiters(self):
        ready = [w for w in self.waiters if len(self.items) >= w[0]]
        for waiter in ready:
            self.waiters.remove(waiter)
            waiter[1]()

    # --- talking to items ---------------------------------------------------

    def select(self, selector):
        if selector.startswith("pid="):
            matches = [item for item in self.items if str(item.pid) == selector[4:]]
        elif selector.startswith(":") or "." in selector:
            matches = [item for item in self.items if item.service == selector]
        elif selector.isdigit():
            index = int(selector)
            matches = self.items[index:index + 1]
        else:
            raise CommandError("bad item selector: " + selector)
        if not matches:
            raise CommandError("no such item: " + selector)
        return matches[0]

    def call(self, service, path, interface, method, parameters, reply_type):
        try:
            return self.connection.call_sync(
                service, path, interface, method, parameters,
                GLib.VariantType(reply_type) if reply_type else None,
                Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None,
            )
        except GLib.Error as error:
            raise CommandError("%s.%s failed: %s" % (interface, method, error.message))

    def properties(self, item):
        reply = self.call(item.service, item.path, "org.freedesktop.DBus.Properties", "GetAll",
                          GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")
        return reply.unpack()[0]

    def menu_path(self, item):
        reply = self.call(item.service, item.path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (ITEM_INTERFACE, "Menu")), "(v)")
        return reply.unpack()[0]

    def layout(self, item):
        reply = self.call(item.service, self.menu_path(item), MENU_INTERFACE, "GetLayout",
                          GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        _revision, (_root_id, _root_properties, children) = reply.unpack()
        entries = []
        for child_id, properties, _grandchildren in children:
            entries.append({
                "id": child_id,
                "label": properties.get("label", ""),
                "enabled": properties.get("enabled", True),
                "visible": properties.get("visible", True),
                "type": properties.get("type", "standard"),
                "toggle-type": properties.get("toggle-type", ""),
                "toggle-state": properties.get("toggle-state", -1),
            })
        return entries

    def click(self, item, entry_id):
        self.call(item.service, self.menu_path(item), MENU_INTERFACE, "Event",
                  GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)), None)
        return {"id": entry_id}


class Console:
    """Reads commands one at a time and answers each before reading the next."""

    def __init__(self, watcher, loop):
        self.watcher = watcher
        self.loop = loop
        self.input = Gio.DataInputStream.new(Gio.UnixInputStream.new(sys.stdin.fileno(), False))

    def read_next(self):
        self.input.read_line_async(GLib.PRIORITY_DEFAULT, None, self.line_read)

    def line_read(self, stream, result):
        line, _length = stream.read_line_finish_utf8(result)
        if line is None:
            self.loop.quit()
            return
        line = line.strip()
        if not line:
            self.read_next()
            return
        try:
            self.run(line)
        except CommandError as error:
            self.reply_error(str(error))

    def reply_ok(self, value):
        print("ok " + json.dumps(value), flush=True)
        self.read_next()

    def reply_error(self, text):
        print("error " + text.replace("\n", " "), flush=True)
        self.read_next()

    def run(self, line):
        words = line.split()
        command, args = words[0], words[1:]
        w = self.watcher
        if command == "items":
            self.reply_ok([item.describe() for item in w.items])
        elif command == "wait-items":
            self.wait_items(args)
        elif command == "properties":
            self.reply_ok(w.properties(w.select(self.arg(args, 0))))
        elif command == "menu":
            self.reply_ok(w.menu_path(w.select(self.arg(args, 0))))
        elif command == "layout":
            self.reply_ok(w.layout(w.select(self.arg(args, 0))))
        elif command == "click":
            item = w.select(self.arg(args, 0))
            label = line.split(None, 2)[2] if len(words) > 2 else ""
            matches = [entry for entry in w.layout(item) if entry["label"] == label]
            if not matches:
                raise CommandError("no menu entry labelled " + json.dumps(label))
            self.reply_ok(w.click(item, matches[0]["id"]))
        elif command == "click-id":
            item = w.select(self.arg(args, 0))
            self.reply_ok(w.click(item, self.number(self.arg(args, 1))))
        elif command == "hold-registrations":
            w.registrations_to_hold = self.number(self.arg(args, 0))
            self.reply_ok(True)
        elif command == "stop":
            w.stop()
            self.reply_ok(True)
        elif command == "start":
            w.start(lambda acquired: self.reply_ok(True) if acquired
                    else self.reply_error("another watcher owns " + WATCHER_NAME))
        elif command == "quit":
            print("ok true", flush=True)
            self.loop.quit()
        else:
            raise CommandError("unknown command: " + command)

    def wait_items(self, args):
        count = self.number(self.arg(args, 0))
        timeout_ms = self.number(args[1]) if len(args) > 1 else DEFAULT_WAIT_MS
        w = self.watcher
        if len(w.items) >= count:
            self.reply_ok([item.describe() for item in w.items])
            return
        state = {}

        def ready():
            GLib.source_remove(state["timer"])
            self.reply_ok([item.describe() for item in w.items])

        def expired():
            w.waiters.remove(waiter)
            self.reply_error("timeout")
            return GLib.SOURCE_REMOVE

        waiter = (count, ready)
        w.waiters.append(waiter)
        state["timer"] = GLib.timeout_add(timeout_ms, expired)

    @staticmethod
    def arg(args, index):
        if index >= len(args):
            raise CommandError("missing argument")
        return args[index]

    @staticmethod
    def number(text):
        try:
            return int(text)
        except ValueError:
            raise CommandError("not a number: " + text)


def main():
    loop = GLib.MainLoop()
    try:
        watcher = Watcher(loop)
    except GLib.Error as error:
        print("error no session bus: " + error.message, flush=True)
        return 1
    console = Console(watcher, loop)
    status = {"code": 0}

    def started(acquired):
        if acquired:
            print("ready", flush=True)
            console.read_next()
        else:
            print("error another watcher owns " + WATCHER_NAME, flush=True)
            status["code"] = 1
            loop.quit()

    watcher.start(started)
    loop.run()
    watcher.stop()
    return status["code"]


if __name__ == "__main__":
    sys.exit(main())
