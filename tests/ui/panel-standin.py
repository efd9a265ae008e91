#!/usr/bin/python3
"""A stand-in for a desktop's panel on the session bus it is started on: an
org.kde.StatusNotifierWatcher whose host comes and goes through a control
interface, as a panel's does when it starts, ends or restarts.

usage: panel-standin.py [--host]
  --host  a host is registered from the start
Prints "ready" once it owns the watcher's name."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from busstandin import GLib, serve  # noqa: E402

NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
CONTROL = "com.orvane.test.PanelControl"

host = "--host" in sys.argv[1:]
INTROSPECTION = """
<node>
 <interface name="%s">
  <method name="RegisterStatusNotifierItem"><arg type="s" name="service" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" name="service" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
 </interface>
 <interface name="%s">
  <method name="SetHost"><arg type="b" name="registered" direction="in"/></method>
 </interface>
</node>""" % (NAME, CONTROL)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    global host
    if method == "SetHost":
        host = parameters.unpack()[0]
        connection.emit_signal(None, PATH, NAME,
                               "StatusNotifierHostRegistered" if host else "StatusNotifierHostUnregistered", None)
    invocation.return_value(None)


def on_property(connection, sender, path, interface, name):
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", host)
    if name == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return GLib.Variant("as", [])


serve(NAME, PATH, INTROSPECTION, on_call, on_property)
