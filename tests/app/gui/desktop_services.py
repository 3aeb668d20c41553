#!/usr/bin/python3
"""A small notification service and tray (StatusNotifierWatcher) on a
session bus, for the GUI tests. Runs under Debian's python3 with python3-gi.

usage: desktop_services.py BUS_ADDRESS [--notifications] [--watcher] [--markup]

Writes one JSON object a line to standard output: {"ready": true} once its
names are owned; {"notify": {...}} for each notice (app, replaces, icon,
summary, body, actions, hints, timeout); {"item": {...}} with the properties
of a registered tray item; {"status": S} when the item changes its status;
{"gone": NAME} when the item's connection leaves the bus;
{"clicked": LABEL} after a "click LABEL" line on standard input was sent to
the item's menu, {"secondary": true} after "secondary".
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NOTIFICATIONS_XML = """<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
</interface></node>"""

WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""


def emit(**record):
    print(json.dumps(record), flush=True)


class Services:
    def __init__(self, address, notifications, watcher, markup):
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self.markup = markup
        self.next_id = 0
        self.item = None  # (bus name, object path)
        self.loop = GLib.MainLoop()
        names = []
        if notifications:
            info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
            self.bus.register_object("/org/freedesktop/Notifications", info, self.on_notifications, None, None)
            names.append("org.freedesktop.Notifications")
        if watcher:
            info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
            self.bus.register_object("/StatusNotifierWatcher", info, self.on_watcher, self.watcher_property, None)
            names.append("org.kde.StatusNotifierWatcher")
        for name in names:
            self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "RequestName", GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
                               Gio.DBusCallFlags.NONE, 5000, None)
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IOCondition.IN | GLib.IOCondition.HUP, self.on_command)
        emit(ready=True)

    def on_notifications(self, bus, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
            self.next_id += 1
            emit(notify=dict(app=app, replaces=replaces, icon=icon, summary=summary, body=body,
                             actions=actions, hints={k: str(v) for k, v in hints.items()}, timeout=timeout,
                             id=self.next_id))
            invocation.return_value(GLib.Variant("(u)", (self.next_id,)))
        elif method == "GetCapabilities":
            capabilities = ["body"] + (["body-markup"] if self.markup else [])
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test", "test", "1", "1.2")))
        else:
            invocation.return_value(None)

    def on_watcher(self, bus, sender, path, interface, method, parameters, invocation):
        invocation.return_value(None)
        if method != "RegisterStatusNotifierItem":
            return
        service = parameters.unpack()[0]
        # An item names itself by its bus name or by its object path on the sender's connection.
        self.item = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        bus.signal_subscribe(sender, "org.kde.StatusNotifierItem", "NewStatus", self.item[1], None,
                             Gio.DBusSignalFlags.NONE, lambda *a: emit(status=a[5].unpack()[0]))
        bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", None, sender,
                             Gio.DBusSignalFlags.NONE, lambda *a: a[5].unpack()[2] == "" and emit(gone=sender))
        bus.call(self.item[0], self.item[1], "org.freedesktop.DBus.Properties", "GetAll",
                 GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), GLib.VariantType("(a{sv})"),
                 Gio.DBusCallFlags.NONE, 5000, None, self.on_item_properties)

    def on_item_properties(self, bus, result):
        properties = bus.call_finish(result).unpack()[0]
        emit(item={k: v for k, v in properties.items() if isinstance(v, (str, int, bool))})

    def watcher_property(self, bus, sender, path, interface, name):
        values = {"RegisteredStatusNotifierItems": GLib.Variant("as", [self.item[0]] if self.item else []),
                  "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                  "ProtocolVersion": GLib.Variant("i", 0)}
        return values[name]

    def menu_items(self, menu_path):
        layout = self.bus.call_sync(self.item[0], menu_path, "com.canonical.dbusmenu", "GetLayout",
                                    GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000,
                                    None).unpack()[1]
        found = {}

        def walk(node):
            item_id, properties, children = node
            if "label" in properties:
                found[properties["label"]] = item_id
            for child in children:
                walk(child)

        walk(layout)
        return found

    def on_command(self, channel, condition):
        line = sys.stdin.readline()
        if not line:
            self.loop.quit()
            return False
        command, _, argument = line.strip().partition(" ")
        if command == "click":
            menu = self.bus.call_sync(self.item[0], self.item[1], "org.freedesktop.DBus.Properties", "Get",
                                      GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), None,
                                      Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
            item_id = self.menu_items(menu)[argument]
            self.bus.call_sync(self.item[0], menu, "com.canonical.dbusmenu", "Event",
                               GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)), None,
                               Gio.DBusCallFlags.NONE, 5000, None)
            emit(clicked=argument)
        elif command == "secondary":
            self.bus.call_sync(self.item[0], self.item[1], "org.kde.StatusNotifierItem", "SecondaryActivate",
                               GLib.Variant("(ii)", (0, 0)), None, Gio.DBusCallFlags.NONE, 5000, None)
            emit(secondary=True)
        return True


def main():
    address, flags = sys.argv[1], set(sys.argv[2:])
    services = Services(address, "--notifications" in flags, "--watcher" in flags, "--markup" in flags)
    services.loop.run()


if __name__ == "__main__":
    main()
