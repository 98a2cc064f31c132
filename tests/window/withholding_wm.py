#!/usr/bin/python3
# A window manager that holds windows back: it takes the root window's map
# requests (SubstructureRedirect) and leaves them unanswered, while it grants
# size and place requests as any window manager does. With --grant-after S it
# maps each window S seconds after it was asked to, as a slow desktop might.
# Writes "ready" on standard output once it holds the root window, and
# "asked ID" (the window's id, in decimal) for each window asked to be shown;
# serves until it is killed.
#
# usage: withholding_wm.py [--grant-after SECONDS]
import select
import sys
import time

from Xlib import X, display, error

grant_after = float(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[1] == "--grant-after" else None

d = display.Display()
root = d.screen().root
taken = error.CatchError(error.BadAccess)
root.change_attributes(event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask, onerror=taken)
d.sync()
if taken.get_error():
    sys.exit("another window manager holds the root window")
print("ready", flush=True)

waiting = []  # (when, window) to map, with --grant-after
while True:
    now = time.monotonic()
    for when, window in [w for w in waiting if w[0] <= now]:
        window.map()
        waiting.remove((when, window))
    d.flush()
    if d.pending_events() == 0:
        timeout = max(0.0, min(w[0] for w in waiting) - now) if waiting else None
        select.select([d.fileno()], [], [], timeout)
        if d.pending_events() == 0:
            continue
    e = d.next_event()
    if e.type == X.MapRequest:
        print("asked", e.window.id, flush=True)
        if grant_after is not None:
            waiting.append((time.monotonic() + grant_after, e.window))
    elif e.type == X.ConfigureRequest:
        changes = {}
        for name, bit in (("x", X.CWX), ("y", X.CWY), ("width", X.CWWidth), ("height", X.CWHeight)):
            if e.value_mask & bit:
                changes[name] = getattr(e, name)
        e.window.configure(**changes)
