# Takes the Secret Service's name on the session bus and never answers a call.
import sys
import time

import dbus

bus = dbus.SessionBus()
bus.request_name("org.freedesktop.secrets")
print("ready", flush=True)
time.sleep(float(sys.argv[1]) if len(sys.argv) > 1 else 60)
