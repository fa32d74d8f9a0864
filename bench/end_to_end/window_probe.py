#!/usr/bin/env python3
"""Measures from outside how long a window's event loop leaves it unanswered.

Sends the window one _NET_WM_PING after another (the window-manager protocol message that a
client must answer from its event loop, by sending the message back to the root window) and
writes one line per ping: the wall-clock microseconds when it was sent and when the answer
came (0 when none came before the probe was stopped). A ping waits in the window's queue
while its thread is busy, so the longest round trip is the longest stretch in which the
window handled no events, to within the pause between pings.

Usage: window_probe.py <output file> [pause between pings in ms, default 2]
Prints "ready" once it is connected, then reads the window's id from its input, so that it can
be started before the window is there. Stops on SIGTERM or SIGINT. Uses libX11 through ctypes: no module beyond Python's own.
"""
import ctypes
import select
import signal
import sys
import time

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def now_us():
    return time.time_ns() // 1000


def main():
    output = sys.argv[1]
    pause = float(sys.argv[2]) / 1000 if len(sys.argv) > 2 else 0.002

    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]

    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("window_probe: no X display")
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    ping = x.XInternAtom(display, b"_NET_WM_PING", 0)
    root = x.XDefaultRootWindow(display)
    # Qt sends the answer to the root window, to whoever listens for its structure events.
    x.XSelectInput(display, root, STRUCTURE_NOTIFY_MASK)
    connection = x.XConnectionNumber(display)

    stopped = False

    def stop(*_):
        nonlocal stopped
        stopped = True

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    print("ready", flush=True)
    window = int(sys.stdin.readline(), 0)
    rounds = []
    event = Event()
    serial = 0
    while not stopped:
        serial += 1
        message = Event()
        message.client.type = CLIENT_MESSAGE
        message.client.window = window
        message.client.message_type = protocols
        message.client.format = 32
        message.client.data[0] = ping
        message.client.data[1] = serial  # stands for the timestamp; tells our answers apart
        message.client.data[2] = window
        sent = now_us()
        x.XSendEvent(display, window, 0, 0, ctypes.byref(message))
        x.XFlush(display)
        answered = 0
        while not answered and not stopped:
            while x.XPending(display):
                x.XNextEvent(display, ctypes.byref(event))
                if (event.type == CLIENT_MESSAGE and event.client.message_type == protocols
                        and event.client.data[0] == ping and event.client.data[1] == serial):
                    answered = now_us()
            if not answered:
                select.select([connection], [], [], 0.05)
        rounds.append((sent, answered))
        if answered:
            time.sleep(pause)

    with open(output, "w") as out:
        out.write("".join(f"{sent} {answered}\n" for sent, answered in rounds))


if __name__ == "__main__":
    main()
