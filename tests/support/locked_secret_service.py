#!/usr/bin/python3
"""A Secret Service for tests whose one collection is locked and stays so.

Owns org.freedesktop.secrets on the session bus with a default collection that
holds an item for each "ATTRIBUTE=VALUE,..." argument, every one locked.
Unlock answers with a prompt, and the prompt completes dismissed, as when the
user refuses the desktop's unlock dialog. Reading a locked item's secret fails
with IsLocked, as a real service's does.

Prints "ready" once it owns the name (or "error <text>" before it exits with
status 1), then "prompt" each time a prompt is shown. The line "prompts" on its
standard input is answered with "prompts N", the number shown so far. Ends
when its standard input closes.

With "--answer-after=MS" first, a prompt completes MS milliseconds after it
is shown, as a user who takes a while to refuse.

Run it with the system Python, which has the GObject bindings:
    /usr/bin/python3 tests/support/locked_secret_service.py [--answer-after=MS] "application=app,api_url=http://h"
"""

import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.secrets"
SERVICE_PATH = "/org/freedesktop/secrets"
COLLECTION_PATH = "/org/freedesktop/secrets/collection/login"
ALIAS_PATH = "/org/freedesktop/secrets/aliases/default"
SESSION_PATH = "/org/freedesktop/secrets/session/1"
PROMPT_PATH = "/org/freedesktop/secrets/prompt/"

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/>
    </method>
    <method name="SearchItems">
      <arg type="a{ss}" direction="in"/><arg type="ao" direction="out"/><arg type="ao" direction="out"/>
    </method>
    <method name="Unlock"><arg type="ao" direction="in"/><arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
    <method name="Lock"><arg type="ao" direction="in"/><arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
    <method name="GetSecrets">
      <arg type="ao" direction="in"/><arg type="o" direction="in"/><arg type="a{o(oayays)}" direction="out"/>
    </method>
    <method name="ReadAlias"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="CreateCollection">
      <arg type="a{sv}" direction="in"/><arg type="s" direction="in"/>
      <arg type="o" direction="out"/><arg type="o" direction="out"/>
    </method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="SearchItems"><arg type="a{ss}" direction="in"/><arg type="ao" direction="out"/></method>
    <method name="CreateItem">
      <arg type="a{sv}" direction="in"/><arg type="(oayays)" direction="in"/><arg type="b" direction="in"/>
      <arg type="o" direction="out"/><arg type="o" direction="out"/>
    </method>
    <property name="Items" type="ao" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Item">
    <method name="GetSecret"><arg type="o" direction="in"/><arg type="(oayays)" direction="out"/></method>
    <method name="Delete"><arg type="o" direction="out"/></method>
    <property name="Locked" type="b" access="read"/>
    <property name="Attributes" type="a{ss}" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Session">
    <method name="Close"/>
  </interface>
  <interface name="org.freedesktop.Secret.Prompt">
    <method name="Prompt"><arg type="s" direction="in"/></method>
    <method name="Dismiss"/>
    <signal name="Completed"><arg type="b"/><arg type="v"/></signal>
  </interface>
</node>
""")


def interface(name):
    return INTERFACES.lookup_interface(name)


class Service:
    def __init__(self, bus, items, answer_after_ms):
        self.bus = bus
        self.answer_after_ms = answer_after_ms
        # Item path -> attributes.
        self.items = {f"{COLLECTION_PATH}/{i + 1}": attributes for i, attributes in enumerate(items)}
        self.prompts = 0

    def matching(self, wanted):
        return [path for path, held in self.items.items() if all(held.get(k) == v for k, v in wanted.items())]

    def locked_error(self, invocation):
        invocation.return_dbus_error("org.freedesktop.Secret.Error.IsLocked", "The collection is locked")

    def new_prompt(self):
        self.prompts += 1
        path = f"{PROMPT_PATH}{self.prompts}"
        registration = []

        def refuse(connection):
            # Dismissed, with an empty result.
            connection.emit_signal(None, path, "org.freedesktop.Secret.Prompt", "Completed",
                                   GLib.Variant("(bv)", (True, GLib.Variant("ao", []))))
            connection.unregister_object(registration[0])
            return False

        def on_call(connection, _sender, _path, _interface, method, _parameters, invocation):
            invocation.return_value(None)
            if method == "Prompt":
                print("prompt", flush=True)
                GLib.timeout_add(self.answer_after_ms, refuse, connection)
            else:
                refuse(connection)

        registration.append(self.bus.register_object(path, interface("org.freedesktop.Secret.Prompt"), on_call))
        return path

    def service_call(self, _connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "OpenSession":
            algorithm, _input = parameters.unpack()
            if algorithm != "plain":
                invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", "only plain")
                return
            invocation.return_value(GLib.Variant("(vo)", (GLib.Variant("s", ""), SESSION_PATH)))
        elif method == "SearchItems":
            (wanted,) = parameters.unpack()
            invocation.return_value(GLib.Variant("(aoao)", ([], self.matching(wanted))))
        elif method == "Unlock":
            # As a real service does, nothing to unlock needs no prompt.
            (paths,) = parameters.unpack()
            invocation.return_value(GLib.Variant("(aoo)", ([], self.new_prompt() if paths else "/")))
        elif method == "Lock":
            invocation.return_value(GLib.Variant("(aoo)", (list(parameters.unpack()[0]), "/")))
        elif method == "GetSecrets":
            self.locked_error(invocation)
        elif method == "ReadAlias":
            (alias,) = parameters.unpack()
            invocation.return_value(GLib.Variant("(o)", (COLLECTION_PATH if alias == "default" else "/",)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", method)

    def service_property(self, _connection, _sender, _path, _interface, name):
        return GLib.Variant("ao", [COLLECTION_PATH]) if name == "Collections" else None

    def collection_call(self, _connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "SearchItems":
            (wanted,) = parameters.unpack()
            invocation.return_value(GLib.Variant("(ao)", (self.matching(wanted),)))
        else:
            self.locked_error(invocation)

    def collection_property(self, _connection, _sender, _path, _interface, name):
        values = {
            "Items": GLib.Variant("ao", list(self.items)),
            "Label": GLib.Variant("s", "Login"),
            "Locked": GLib.Variant("b", True),
            "Created": GLib.Variant("t", 0),
            "Modified": GLib.Variant("t", 0),
        }
        return values.get(name)

    def item_call(self, _connection, _sender, _path, _interface, _method, _parameters, invocation):
        self.locked_error(invocation)

    def item_property(self, _connection, _sender, path, _interface, name):
        values = {
            "Locked": GLib.Variant("b", True),
            "Attributes": GLib.Variant("a{ss}", self.items.get(path, {})),
            "Label": GLib.Variant("s", "a locked item"),
            "Created": GLib.Variant("t", 0),
            "Modified": GLib.Variant("t", 0),
        }
        return values.get(name)

    def register(self):
        bus = self.bus
        bus.register_object(SERVICE_PATH, interface("org.freedesktop.Secret.Service"), self.service_call,
                            self.service_property, None)
        for path in (COLLECTION_PATH, ALIAS_PATH):
            bus.register_object(path, interface("org.freedesktop.Secret.Collection"), self.collection_call,
                                self.collection_property, None)
        for path in self.items:
            bus.register_object(path, interface("org.freedesktop.Secret.Item"), self.item_call, self.item_property,
                                None)
        bus.register_object(SESSION_PATH, interface("org.freedesktop.Secret.Session"),
                            lambda *args: args[-1].return_value(None), None, None)


def main():
    arguments = sys.argv[1:]
    answer_after_ms = 0
    if arguments and arguments[0].startswith("--answer-after="):
        answer_after_ms = int(arguments.pop(0).split("=", 1)[1])
    items = [dict(pair.split("=", 1) for pair in argument.split(",")) for argument in arguments]
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    service = Service(bus, items, answer_after_ms)
    service.register()

    def acquired(_connection, _name):
        print("ready", flush=True)

    def lost(_connection, _name):
        print(f"error {NAME} is owned by another service", flush=True)
        sys.exit(1)

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
    def on_input(channel, _condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        if line.strip() == "prompts":
            print(f"prompts {service.prompts}", flush=True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
    loop.run()


if __name__ == "__main__":
    main()
