#!/usr/bin/python3
"""A stand-in for the desktop's notification server, on the session bus it is
started on: org.freedesktop.Notifications at its name and path. It records
every Notify and CloseNotification as one JSON line on standard output, and
offers a control interface through which a test makes it send ActionInvoked
(as a user choosing an action) or NotificationClosed (as a user dismissing).

usage: notification-server.py
Prints "ready" once it owns the server's name."""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from busstandin import GLib, serve  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
SERVER = "org.freedesktop.Notifications"
CONTROL = "com.orvane.test.NotificationControl"

INTROSPECTION = """
<node>
 <interface name="%s">
  <method name="Notify">
   <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
   <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
   <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
   <arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
   <arg type="s" direction="out"/><arg type="s" direction="out"/>
   <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
 </interface>
 <interface name="%s">
  <method name="InvokeAction"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  <method name="Dismiss"><arg type="u" direction="in"/></method>
 </interface>
</node>""" % (SERVER, CONTROL)

last_id = 0
shown = set()


def record(entry):
    print(json.dumps(entry), flush=True)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    global last_id
    if interface == CONTROL:
        if method == "InvokeAction":
            nid, key = parameters.unpack()
            connection.emit_signal(None, PATH, SERVER, "ActionInvoked", GLib.Variant("(us)", (nid, key)))
        else:
            (nid,) = parameters.unpack()
            shown.discard(nid)
            connection.emit_signal(None, PATH, SERVER, "NotificationClosed", GLib.Variant("(uu)", (nid, 2)))
        invocation.return_value(None)
        return
    if method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
        if replaces in shown:
            nid = replaces
        else:
            last_id += 1
            nid = last_id
        shown.add(nid)
        record({"call": "Notify", "app": app, "replaces": replaces, "icon": icon, "summary": summary,
                "body": body, "actions": actions, "hints": {k: str(v) for k, v in hints.items()},
                "timeout": timeout, "id": nid})
        invocation.return_value(GLib.Variant("(u)", (nid,)))
    elif method == "CloseNotification":
        (nid,) = parameters.unpack()
        record({"call": "CloseNotification", "id": nid})
        if nid in shown:
            shown.discard(nid)
            connection.emit_signal(None, PATH, SERVER, "NotificationClosed", GLib.Variant("(uu)", (nid, 3)))
        invocation.return_value(None)
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body", "body-markup"],)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "orvane tests", "1", "1.2")))


serve(NAME, PATH, INTROSPECTION, on_call)
