"""What the tests' stand-ins for the desktop's services share: owning one
name on the session bus they are started on (dbus-run-session), serving the
interfaces of an introspection document at one path, and printing "ready"
once the name is theirs, which the test waits for before it goes on.

A stand-in started as `python3 tests/DIR/NAME.py` finds this module with
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
"""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402,F401 (GLib is for the stand-ins' values)


def serve(name, path, introspection, on_call, on_property=None):
    """Owns `name`, serves every interface in `introspection` at `path`
    (method calls to on_call, property reads to on_property, with Gio's
    arguments), prints "ready" once the name is owned and runs until killed.
    Exits with an error if the name cannot be owned."""

    def on_bus(connection, _name):
        for interface in Gio.DBusNodeInfo.new_for_xml(introspection).interfaces:
            connection.register_object(path, interface, on_call, on_property, None)

    def on_name(connection, _name):
        print("ready", flush=True)

    def on_lost(connection, lost):
        sys.exit("could not own %s" % lost)

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
    GLib.MainLoop().run()
