#!/usr/bin/python3
"""A stand-in for NetworkManager on the bus DBUS_SYSTEM_BUS_ADDRESS names.

Answers what Qt's network information backend asks (the State, Connectivity,
PrimaryConnection and Metered properties) and lets a test change the state:
    dbus-send --system --print-reply --dest=org.freedesktop.NetworkManager \
        /org/freedesktop/NetworkManager org.orvane.StandIn.SetState uint32:70
Every change is announced with the signals NetworkManager sends.
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NM = "org.freedesktop.NetworkManager"
PATH = "/org/freedesktop/NetworkManager"
PROPS = "org.freedesktop.DBus.Properties"
CONNECTED_GLOBAL = 70


class StandIn(dbus.service.Object):
    def __init__(self, bus, state):
        super().__init__(bus, PATH)
        self.properties = {
            "State": dbus.UInt32(state),
            "Connectivity": dbus.UInt32(4 if state == CONNECTED_GLOBAL else 1),
            "PrimaryConnection": dbus.ObjectPath("/"),
            "Metered": dbus.UInt32(0),
            "NetworkingEnabled": dbus.Boolean(True),
        }

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.properties if interface == NM else {}, signature="sv")

    @dbus.service.method(NM, in_signature="", out_signature="u")
    def state(self):
        return self.properties["State"]

    @dbus.service.method(NM, in_signature="", out_signature="u")
    def CheckConnectivity(self):
        return self.properties["Connectivity"]

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.signal(NM, signature="u")
    def StateChanged(self, state):
        pass

    @dbus.service.method("org.orvane.StandIn", in_signature="u", out_signature="")
    def SetState(self, state):
        self.properties["State"] = dbus.UInt32(state)
        self.properties["Connectivity"] = dbus.UInt32(4 if state == CONNECTED_GLOBAL else 1)
        changed = dbus.Dictionary({"State": self.properties["State"],
                                   "Connectivity": self.properties["Connectivity"]}, signature="sv")
        self.PropertiesChanged(NM, changed, dbus.Array([], signature="s"))
        self.StateChanged(self.properties["State"])


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    state = int(sys.argv[1]) if len(sys.argv) > 1 else CONNECTED_GLOBAL
    standin = StandIn(bus, state)
    # Held for as long as the loop runs: a name nobody holds is released.
    name = dbus.service.BusName(NM, bus)
    GLib.MainLoop().run()
    del standin, name


if __name__ == "__main__":
    main()
