#!/usr/bin/python3
"""A stand-in for the desktop's settings portal, on the session bus it is
started on: org.freedesktop.portal.Settings at the portal's name and path,
publishing org.freedesktop.appearance color-scheme, and a control interface
through which a test changes that value (which sends SettingChanged).

usage: settings-portal.py VALUE [--old]
  VALUE  the color-scheme to start with (0 none, 1 dark, 2 light)
  --old  offer only Read, as portals before ReadOne did
Prints "ready" once it owns the portal's name."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from busstandin import GLib, serve  # noqa: E402

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
CONTROL = "com.orvane.test.PortalControl"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"

old = "--old" in sys.argv[2:]
value = int(sys.argv[1])

read_one = "" if old else """
  <method name="ReadOne">
   <arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/>
   <arg type="v" name="value" direction="out"/>
  </method>"""
INTROSPECTION = """
<node>
 <interface name="%s">
  <method name="Read">
   <arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/>
   <arg type="v" name="value" direction="out"/>
  </method>%s
  <signal name="SettingChanged">
   <arg type="s" name="namespace"/><arg type="s" name="key"/><arg type="v" name="value"/>
  </signal>
 </interface>
 <interface name="%s">
  <method name="SetColorScheme"><arg type="u" name="value" direction="in"/></method>
 </interface>
</node>""" % (SETTINGS, read_one, CONTROL)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    global value
    if interface == CONTROL and method == "SetColorScheme":
        value = parameters.unpack()[0]
        connection.emit_signal(None, PATH, SETTINGS, "SettingChanged",
                               GLib.Variant("(ssv)", (NAMESPACE, KEY, GLib.Variant("u", value))))
        invocation.return_value(None)
        return
    namespace, key = parameters.unpack()
    if (namespace, key) != (NAMESPACE, KEY):
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
        return
    if method == "ReadOne":
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("u", value),)))
    else:
        # Read wraps the value in one more variant.
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", GLib.Variant("u", value)),)))


serve(NAME, PATH, INTROSPECTION, on_call)
