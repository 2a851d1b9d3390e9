#!/usr/bin/python3
"""A small stand-in for a desktop session on a private bus: the StatusNotifierItem watcher, the
notification server and, when asked for, the desktop portal's appearance setting. It logs every call it gets and, through its control object, clicks
balloons, the tray item and its menu entries the way a panel would.

Started by the desktop tests with DBUS_SESSION_BUS_ADDRESS naming their private bus; prints
"ready" once its names are taken."""

import argparse
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
NOTIFICATIONS = "org.freedesktop.Notifications"
CONTROL = "test.FakeDesktop"
PORTAL = "org.freedesktop.portal.Desktop"
SETTINGS = "org.freedesktop.portal.Settings"
APPEARANCE = "org.freedesktop.appearance"


def plain(value):
    """D-Bus values as JSON-friendly Python values."""
    if isinstance(value, (dbus.Boolean,)):
        return bool(value)
    if isinstance(value, (dbus.Byte,)):
        return int(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, (dbus.Double,)):
        return float(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, (dbus.ByteArray, bytes)):
        return list(bytes(value))
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return value


class Desktop:
    def __init__(self, bus, markup):
        self.bus = bus
        self.markup = markup
        self.log = []
        self.items = []  # (service, sender)
        self.next_id = 0
        bus.add_signal_receiver(self.name_owner_changed, "NameOwnerChanged", "org.freedesktop.DBus",
                                "org.freedesktop.DBus", "/org/freedesktop/DBus")

    def name_owner_changed(self, name, old, new):
        for service, sender in list(self.items):
            if new == "" and name in (service, sender):
                self.items.remove((service, sender))
                self.log.append({"call": "ItemGone", "service": service})


class Watcher(dbus.service.Object):
    def __init__(self, desktop):
        super().__init__(desktop.bus, "/StatusNotifierWatcher")
        self.d = desktop

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        self.d.log.append({"call": "RegisterStatusNotifierItem", "service": str(service), "sender": str(sender)})
        self.d.items.append((str(service), str(sender)))

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass


class Notifications(dbus.service.Object):
    def __init__(self, desktop):
        super().__init__(desktop.bus, "/org/freedesktop/Notifications")
        self.d = desktop

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="as")
    def GetCapabilities(self):
        self.d.log.append({"call": "GetCapabilities"})
        return ["actions", "body"] + (["body-markup"] if self.d.markup else [])

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.d.next_id += 1
        hint_names = sorted(str(k) for k in hints.keys())
        self.d.log.append({"call": "Notify", "app_name": str(app_name), "replaces_id": int(replaces_id),
                           "summary": str(summary), "body": str(body), "actions": plain(actions),
                           "hints": hint_names, "suppress_sound": plain(hints.get("suppress-sound", False)),
                           "timeout": int(timeout), "id": self.d.next_id})
        return self.d.next_id

    @dbus.service.method(NOTIFICATIONS, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.d.log.append({"call": "CloseNotification", "id": int(notification_id)})

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("fake-desktop", "tests", "1", "1.2")

    @dbus.service.signal(NOTIFICATIONS, signature="us")
    def ActionInvoked(self, notification_id, action):
        pass


class OlderPortal(dbus.service.Object):
    """A portal from before ReadOne: Read answers with the value inside a second variant."""

    def __init__(self, desktop, color_scheme):
        super().__init__(desktop.bus, "/org/freedesktop/portal/desktop")
        self.d = desktop
        self.color_scheme = color_scheme

    def value(self, namespace, key):
        if namespace != APPEARANCE or key != "color-scheme":
            raise dbus.exceptions.DBusException("no such setting", name="org.freedesktop.portal.Error.NotFound")
        return dbus.UInt32(self.color_scheme, variant_level=1)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        self.d.log.append({"call": "Read", "namespace": str(namespace), "key": str(key)})
        return dbus.UInt32(self.value(namespace, key), variant_level=2)

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass


class Portal(OlderPortal):
    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        self.d.log.append({"call": "ReadOne", "namespace": str(namespace), "key": str(key)})
        return self.value(namespace, key)


class Control(dbus.service.Object):
    """What a test asks the fake desktop to do; JSON comes back as text."""

    def __init__(self, desktop, notifications):
        super().__init__(desktop.bus, "/Control")
        self.d = desktop
        self.n = notifications

    def item(self, path):
        if not self.d.items:
            raise dbus.exceptions.DBusException("no item registered", name="test.FakeDesktop.NoItem")
        service, _ = self.d.items[-1]
        return self.d.bus.get_object(service, path, introspect=False)

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Log(self):
        return json.dumps(self.d.log)

    @dbus.service.method(CONTROL, in_signature="us", out_signature="")
    def ClickBalloon(self, notification_id, action):
        self.n.ActionInvoked(dbus.UInt32(notification_id), action)

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def Activate(self):
        self.item("/StatusNotifierItem").Activate(0, 0, dbus_interface="org.kde.StatusNotifierItem")

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def ItemProperties(self):
        props = self.item("/StatusNotifierItem").GetAll("org.kde.StatusNotifierItem",
                                                        dbus_interface="org.freedesktop.DBus.Properties")
        out = plain(props)
        # The pixmaps as their sizes and byte counts: enough to tell an icon is there.
        for key in ("IconPixmap",):
            out[key] = [[w, h, len(data)] for w, h, data in out.get(key, [])]
        return json.dumps(out)

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Menu(self):
        """The menu as a panel shows it: AboutToShow, then the layout."""
        menu = self.item("/MenuBar")
        menu.AboutToShow(0, dbus_interface="com.canonical.dbusmenu")
        revision, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                                         dbus_interface="com.canonical.dbusmenu")
        direction = menu.Get("com.canonical.dbusmenu", "TextDirection",
                             dbus_interface="org.freedesktop.DBus.Properties")
        entries = [{"id": int(child[0]), **plain(child[1])} for child in layout[2]]
        return json.dumps({"revision": int(revision), "direction": str(direction), "entries": entries})

    @dbus.service.method(CONTROL, in_signature="i", out_signature="")
    def ClickMenu(self, entry):
        self.item("/MenuBar").Event(entry, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                                    dbus_interface="com.canonical.dbusmenu", ignore_reply=True)

    @dbus.service.method(CONTROL, in_signature="us", out_signature="")
    def ServePortal(self, color_scheme, kind):
        """Takes the portal's name now, a portal of the given kind ("current" or "older")."""
        if not hasattr(self, "portal"):
            self.portal_name = dbus.service.BusName(PORTAL, self.d.bus)
            self.portal = (Portal if kind == "current" else OlderPortal)(self.d, int(color_scheme))

    @dbus.service.method(CONTROL, in_signature="ssu", out_signature="")
    def ChangeSetting(self, namespace, key, value):
        """The portal's change signal, as a desktop's settings send it."""
        if namespace == APPEARANCE and key == "color-scheme":
            self.portal.color_scheme = int(value)
        self.portal.SettingChanged(namespace, key, dbus.UInt32(value, variant_level=1))

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def ServeWatcher(self):
        """Takes the watcher's name now (for a start without one)."""
        if not hasattr(self, "watcher"):
            self.watcher_name = dbus.service.BusName(WATCHER, self.d.bus)
            self.watcher = Watcher(self.d)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--no-watcher", action="store_true")
    parser.add_argument("--no-notifications", action="store_true")
    parser.add_argument("--markup", action="store_true")
    parser.add_argument("--portal", choices=["current", "older"], help="serve the desktop portal's settings")
    parser.add_argument("--color-scheme", type=int, default=0)
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    desktop = Desktop(bus, args.markup)
    names = [dbus.service.BusName(CONTROL, bus)]
    notifications = None
    if not args.no_notifications:
        names.append(dbus.service.BusName(NOTIFICATIONS, bus))
        notifications = Notifications(desktop)
    control = Control(desktop, notifications)
    if not args.no_watcher:
        control.ServeWatcher()
    if args.portal:
        control.ServePortal(args.color_scheme, args.portal)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
