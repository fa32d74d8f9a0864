#!/usr/bin/env python3
"""End-to-end benchmark: the real program on a real X server, timed from outside.

Starts build/bin/zelq-unpacker-gui on Xvfb under openbox (tests/desktop/on_desktop.sh) with
the reference unpacker over packages made by zelqpack, and reports what the user waits for,
each figure beside its baseline measured in the same run:

- loads, from the unpacker's end to the window idle with the tree: the plain load (an
  unpacker that answers only -l) against `LC_ALL=C sort -f` of the short listing; the "what
  changed" load (-L), first without a baseline and again after an update package was added,
  each against the plain load of the same packages; and the plain load of a shuffled deep
  listing (most lines add folders) against sort -f;
- for every load, the longest stretch in which the window handled no events (window_probe.py
  pings it through its event loop all along) and the peak memory (VmHWM) per listed file;
- the merge of an unpack with comparison, from the unpacker's end to the new files window
  shown and to the temporary tree gone, against `rsync -a --checksum --dry-run` of the same
  trees.

The program is run as it is shipped. The only thing it does for the benchmark is the step
trace it writes when ZELQ_STEP_TRACE names a file (core/base/step_trace.h): "load-shown"
when a load has ended and "merge-shown" when the merge's result is shown. The window is
counted idle at the first ping it answers after that line. The unpacker's end is noted by
a stand-in beside the program that runs the real unpacker and writes the time it ended.

Usage: bench/end_to_end/run.py [--build DIR] [--work DIR] [--sizes 300000,1000000]
                               [--parts loads,deep,merge] [--merge-files 20000] [--program FILE]
The generated data is kept in --work (default /tmp/zelq-bench-end-to-end) for later runs.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PROGRAM = "zelq-unpacker-gui"
TITLE = "^ZELQ UNPACKER GUI"
TAIL = 0.3  # seconds the probe goes on after a step was shown, to catch a stall right after it
TIMEOUT = 900
SETTLE = 1.0  # seconds for the program's start-up to be over before a step is started

# Runs the real unpacker, or hands over a prepared listing, and notes when it ended.
STAND_IN = """#!/bin/sh
case "$ZELQ_BENCH_MODE:$1" in
  short-only:-L | listing:-L) exit 1 ;;
  listing:-l) cat "$ZELQ_BENCH_LISTING"; status=$? ;;
  *) "$ZELQ_BENCH_UNPACKER" "$@"; status=$? ;;
esac
echo "$1 $(date +%s%N)" >> "$ZELQ_BENCH_STAMPS"
exit $status
"""


def run(*command, **options):
    return subprocess.run(command, check=True, **options)


def now_us():
    return time.time_ns() // 1000


def timed(*command, **options):
    """Wall milliseconds of one run of a command, its output thrown away."""
    start = time.perf_counter()
    run(*command, stdout=subprocess.DEVNULL, **options)
    return (time.perf_counter() - start) * 1000


def sort_ms(listing):
    return timed("sort", "-f", listing, env=dict(os.environ, LC_ALL="C"))


def warm(path):
    """Reads a file or every file of a tree once, so that both sides start from the page cache."""
    files = [path] if os.path.isfile(path) else [os.path.join(d, f) for d, _, fs in os.walk(path) for f in fs]
    for name in files:
        with open(name, "rb") as file:
            while file.read(1 << 20):
                pass


# --- data -----------------------------------------------------------------------------------

def made(folder, stamp):
    try:
        with open(os.path.join(folder, ".made")) as file:
            return file.read() == stamp
    except OSError:
        return False


def mark_made(folder, stamp):
    with open(os.path.join(folder, ".made"), "w") as file:
        file.write(stamp)


def timing_path(i):
    return f"world/zone_{i // 1000:03d}/cell_{i // 100 % 10:02d}/obj_{i:06d}.{('xml', 'lua', 'tbl')[i % 3]}"


def write_tree(root, files):
    """files: (relative path, bytes) pairs."""
    for path, content in files:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as file:
            file.write(content)


def package_sets(bin_dir, work, size):
    """Two package folders of the timing set: as made, and with an update package that changes
    and adds a file in every 300. The packages are hard links to one copy."""
    base = os.path.join(work, f"packages-{size}")
    updated = os.path.join(work, f"packages-{size}-update")
    stamp = f"{size} files"
    if not made(updated, stamp):
        print(f"Writing {size} files of packages into {base} ...", flush=True)
        shutil.rmtree(base, ignore_errors=True)
        shutil.rmtree(updated, ignore_errors=True)
        run(os.path.join(bin_dir, "zelqpack"), "timing", base, str(size), "1", stdout=subprocess.DEVNULL)
        rng = random.Random(size)
        source = os.path.join(work, f"update-{size}")
        shutil.rmtree(source, ignore_errors=True)
        changed = [(timing_path(i), rng.randbytes(rng.randint(200, 3000))) for i in range(0, size, 300)]
        added = [(f"world/zone_new/cell_{i // 1000:03d}/obj_new_{i:06d}.xml", rng.randbytes(rng.randint(200, 3000)))
                 for i in range(0, size, 300)]
        write_tree(source, changed + added)
        os.makedirs(updated)
        run(os.path.join(bin_dir, "zelqpack"), "pack", source, os.path.join(updated, "update.pkg"),
            stdout=subprocess.DEVNULL)
        shutil.rmtree(source)
        for name in os.listdir(base):
            if name.endswith(".pkg"):
                os.link(os.path.join(base, name), os.path.join(updated, name))
        mark_made(updated, stamp)
    return base, updated


def short_listing(bin_dir, packages, listing):
    with open(listing, "wb") as out:
        run(os.path.join(bin_dir, "zelqunpack"), "-l", packages, stdout=out)
    with open(listing, "rb") as file:
        return sum(1 for _ in file)


def deep_listing(work, lines):
    listing = os.path.join(work, f"deep-{lines}.txt")
    if not os.path.exists(listing):
        print(f"Writing a shuffled deep listing of {lines} lines ...", flush=True)
        run(sys.executable, os.path.join(ROOT, "bench", "tree", "make_listing.py"), listing + ".part", str(lines),
            "100000", "shuffled", "deep")
        os.replace(listing + ".part", listing)
    return listing


def merge_data(bin_dir, work, count):
    """The trees of the merge: `new` holds `count` files of 4-64 KiB, `old` the same less the
    last 1,000, with one file in 20 changed (half of them at the same size); the package
    holds `new`."""
    folder = os.path.join(work, f"merge-{count}")
    stamp = f"{count} files"
    if not made(folder, stamp):
        print(f"Writing the merge's {count} files into {folder} ...", flush=True)
        shutil.rmtree(folder, ignore_errors=True)
        rng = random.Random(count)
        new, old = [], []
        for i in range(count):
            path = f"merge/dir_{i // 100:03d}/file_{i:05d}.bin"
            content = rng.randbytes(rng.randint(4096, 65536))
            new.append((path, content))
            if i >= count - 1000:
                continue
            if i % 20 == 0:
                content = bytes([content[0] ^ 1]) + content[1:]  # same size
            elif i % 20 == 10:
                content = content + b"longer"
            old.append((path, content))
        write_tree(os.path.join(folder, "new"), new)
        write_tree(os.path.join(folder, "old", "res"), old)
        os.makedirs(os.path.join(folder, "packages"))
        run(os.path.join(bin_dir, "zelqpack"), "pack", os.path.join(folder, "new"),
            os.path.join(folder, "packages", "merge.pkg"), stdout=subprocess.DEVNULL)
        mark_made(folder, stamp)
    return folder


# --- the program ----------------------------------------------------------------------------

class App:
    """A copy of the program in a folder of its own, with the stand-in unpacker beside it."""

    program = None  # the program measured; --program

    def __init__(self, bin_dir, folder):
        self.folder = folder
        self.real_unpacker = os.path.join(bin_dir, "zelqunpack")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        shutil.copy2(App.program or os.path.join(bin_dir, PROGRAM), os.path.join(folder, PROGRAM))
        stand_in = os.path.join(folder, "zelqunpack")
        with open(stand_in, "w") as file:
            file.write(STAND_IN)
        os.chmod(stand_in, 0o755)
        self.trace = os.path.join(folder, "trace.txt")
        self.stamps = os.path.join(folder, "stamps.txt")
        self.pings = os.path.join(folder, "pings.txt")

    def path(self, name):
        return os.path.join(self.folder, name)

    def configure(self, packages, **settings):
        link = self.path("res_packages")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(packages, link)
        keys = dict(UserLang=1, UserPath=0, AutoTree=0, SaveChoice=0, AutoUnpack=0, CheckCRC=0, BackupFiles=0,
                    OpenFolder=0)
        keys.update(settings)
        with open(self.path(PROGRAM + ".cfg"), "w", newline="") as file:
            file.write("[Settings]\r\n" + "".join(f"{key}={value}\r\n" for key, value in keys.items()))

    def start(self, mode, listing=None):
        for name in (self.trace, self.stamps, self.pings):
            if os.path.exists(name):
                os.remove(name)
        env = dict(os.environ, ZELQ_STEP_TRACE=self.trace, ZELQ_BENCH_STAMPS=self.stamps, ZELQ_BENCH_MODE=mode,
                   ZELQ_BENCH_UNPACKER=self.real_unpacker, ZELQ_BENCH_LISTING=listing or "")
        # The probe is made ready first: the load starts as soon as the window is shown.
        self.probe = subprocess.Popen([sys.executable, os.path.join(HERE, "window_probe.py"), self.pings],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.probe.stdout.readline()
        self.process = subprocess.Popen([self.path(PROGRAM)], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.window = self.find_window()
        self.probe.stdin.write(self.window + "\n")
        self.probe.stdin.flush()
        time.sleep(SETTLE)

    def press(self, keys):
        """Presses keys in the main window as the user would; returns when, in microseconds."""
        run("xdotool", "windowactivate", "--sync", self.window, stderr=subprocess.DEVNULL)
        pressed = now_us()
        run("xdotool", "key", "--clearmodifiers", keys)
        return pressed

    def find_window(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name",
                                    TITLE], capture_output=True, text=True)
            if found.returncode == 0 and found.stdout.split():
                return found.stdout.split()[0]
            if self.process.poll() is not None:
                break
            time.sleep(0.005)
        raise RuntimeError("the main window did not appear")

    def wait_for_step(self, step):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if os.path.exists(self.trace):
                with open(self.trace) as file:
                    for line in file:
                        name, when = line.split()
                        if name == step:
                            return int(when)
            if self.process.poll() is not None:
                raise RuntimeError("the program ended before " + step)
            time.sleep(0.005)
        raise RuntimeError("no " + step + " within the time limit")

    def peak_bytes(self):
        with open(f"/proc/{self.process.pid}/status") as file:
            for line in file:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        return 0

    def stop(self):
        self.probe.send_signal(signal.SIGTERM)
        try:
            self.probe.wait(timeout=10)
        except subprocess.TimeoutExpired:  # still waiting for a window that never came
            self.probe.kill()
            self.probe.wait()
        self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def unpacker_end_us(self):
        with open(self.stamps) as file:
            ends = [int(line.split()[1]) // 1000 for line in file if line.split()[0] in ("-l", "-L", "-x")]
        return ends[-1]

    def rounds(self):
        with open(self.pings) as file:
            return [tuple(map(int, line.split())) for line in file]


class Outcome:
    """What one run of the program showed, in milliseconds from the unpacker's end."""

    def __init__(self, app, pressed_us, shown_us):
        self.rounds = [(s, a) for s, a in app.rounds() if s >= pressed_us]
        self.end_us = app.unpacker_end_us()
        stop_us = self.rounds[-1][0]
        answered = [a for _, a in self.rounds if a >= shown_us]
        self.idle_ms = ((answered[0] if answered else stop_us) - self.end_us) / 1000
        self.shown_ms = (shown_us - self.end_us) / 1000
        stalls = sorted((((a or stop_us) - s) / 1000, (s - self.end_us) / 1000) for s, a in self.rounds)
        self.stall_ms = stalls[-1][0]
        # Where the longest stalls began, from the unpacker's end: where to look for the time.
        self.longest = ", ".join(f"{length:.0f} ms at {start:+.0f}" for length, start in reversed(stalls[-3:]))


# --- what is measured -----------------------------------------------------------------------

def measure_load(app, packages, mode, listing=None):
    app.configure(packages)
    app.start(mode, listing)
    try:
        pressed = app.press("ctrl+s")  # "Load contents"
        shown = app.wait_for_step("load-shown")
        time.sleep(TAIL)
        peak = app.peak_bytes()
    finally:
        app.stop()
    outcome = Outcome(app, pressed, shown)
    outcome.peak = peak
    return outcome


def load_line(label, outcome, lines, baseline_label, baseline_ms):
    print(f"  {label:<38} {outcome.idle_ms:8.0f} ms = {outcome.idle_ms / baseline_ms:5.2f}x {baseline_label}"
          f" ({baseline_ms:.0f} ms); longest stall {outcome.stall_ms:6.1f} ms;"
          f" peak {outcome.peak / 2**20:6.0f} MB = {outcome.peak / lines:4.0f} B/file", flush=True)
    print(f"  {'':<38} (longest stalls: {outcome.longest}; shown at {outcome.shown_ms:+.0f})", flush=True)


def bench_loads(bin_dir, work, size):
    base, updated = package_sets(bin_dir, work, size)
    app = App(bin_dir, os.path.join(work, "app-loads"))
    snapshot = app.path(PROGRAM + ".snapshot")
    listing = os.path.join(work, "listing.txt")
    listing_updated = os.path.join(work, "listing-update.txt")
    lines = short_listing(bin_dir, base, listing)
    lines_updated = short_listing(bin_dir, updated, listing_updated)
    warm(base)
    print(f"== loads of {lines} files ({os.path.basename(base)}); the update package changes one file in"
          f" 300 and adds as many: {lines_updated} lines", flush=True)

    sort_base = sort_ms(listing)
    plain = measure_load(app, base, "short-only")
    load_line("plain load (-l only)", plain, lines, "sort -f", sort_base)

    if os.path.exists(snapshot):
        os.remove(snapshot)
    first = measure_load(app, base, "real")
    load_line("what changed, first (no baseline)", first, lines, "the plain load", plain.idle_ms)
    baseline = snapshot + ".kept"
    shutil.copy2(snapshot, baseline)

    sort_updated = sort_ms(listing_updated)
    plain_updated = measure_load(app, updated, "short-only")
    load_line("plain load with the update", plain_updated, lines_updated, "sort -f", sort_updated)

    shutil.copy2(baseline, snapshot)
    second = measure_load(app, updated, "real")
    load_line("what changed, after the update", second, lines_updated, "the plain load", plain_updated.idle_ms)
    print(f"  {'':<38} (against sort -f: first {first.idle_ms / sort_base:.2f}x,"
          f" after the update {second.idle_ms / sort_updated:.2f}x)", flush=True)


def bench_deep(bin_dir, work, size):
    listing = deep_listing(work, size)
    app = App(bin_dir, os.path.join(work, "app-deep"))
    print(f"== plain load of a shuffled deep listing, {size} lines", flush=True)
    # The stand-in hands over the listing; the packages folder only has to exist.
    empty = os.path.join(work, "no-packages")
    os.makedirs(empty, exist_ok=True)
    warm(listing)
    baseline = sort_ms(listing)
    outcome = measure_load(app, empty, "listing", listing)
    load_line("plain load (-l only)", outcome, size, "sort -f", baseline)


class FolderWatch:
    """Notes, every 2 ms, when the names directly in a folder change."""

    def __init__(self, folder):
        self.folder = folder
        self.changes = []
        self.running = True
        self.thread = threading.Thread(target=self.watch)
        self.thread.start()

    def watch(self):
        last = None
        while self.running:
            names = frozenset(os.listdir(self.folder))
            if names != last:
                self.changes.append((now_us(), names))
                last = names
            time.sleep(0.002)

    def stop(self):
        self.running = False
        self.thread.join()

    def settled_after(self, after_us, names):
        """When the folder last came to hold exactly `names`, after `after_us`."""
        settled = None
        for when, held in self.changes:
            if held == names:
                settled = settled or when
            else:
                settled = None
        return settled if settled and settled > after_us else None


def bench_merge(bin_dir, work, count):
    data = merge_data(bin_dir, work, count)
    app = App(bin_dir, os.path.join(work, "app-merge"))
    app.configure(os.path.join(data, "packages"), CheckCRC=1, SaveChoice=1)
    with open(app.path(PROGRAM + ".fv"), "w", newline="") as file:
        file.write("res\\*.*\r\n")
    output = app.path("res_unpack")
    print(f"== merge of {count} files (1,000 new, one in 20 changed) after the unpack", flush=True)
    shutil.rmtree(output, ignore_errors=True)
    shutil.copytree(os.path.join(data, "old"), output, symlinks=True)
    for tree in (os.path.join(data, "new"), output, os.path.join(data, "packages")):
        warm(tree)
    rsync = timed("rsync", "-a", "--checksum", "--dry-run", os.path.join(data, "new") + "/",
                  os.path.join(output, "res") + "/")
    watch = FolderWatch(output)
    app.start("real")
    try:
        pressed = app.press("ctrl+u")  # "Unpack" the remembered list
        shown = app.wait_for_step("merge-shown")
        time.sleep(TAIL)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and os.listdir(output) != ["res"]:
            time.sleep(0.01)
    finally:
        app.stop()
        watch.stop()
    outcome = Outcome(app, pressed, shown)
    gone = watch.settled_after(outcome.end_us, frozenset(["res"]))
    files = sum(len(names) for _, _, names in os.walk(os.path.join(output, "res")))
    print(f"  {'until the new files window':<38} {outcome.idle_ms:8.0f} ms = {outcome.idle_ms / rsync:5.2f}x"
          f" rsync -a --checksum --dry-run ({rsync:.0f} ms); longest stall {outcome.stall_ms:6.1f} ms")
    if gone:
        gone_ms = (gone - outcome.end_us) / 1000
        print(f"  {'until the temporary tree is gone':<38} {gone_ms:8.0f} ms = {gone_ms / rsync:5.2f}x rsync")
    else:
        print("  the temporary tree was not gone in time")
    if files != count:
        print(f"  the output holds {files} files, not {count}")


# --- set-up ---------------------------------------------------------------------------------

def set_up(build):
    missing = [tool for tool in ("Xvfb", "openbox", "xdotool", "xprop", "rsync") if not shutil.which(tool)]
    if "rsync" in missing and os.geteuid() == 0:
        run("apt-get", "install", "-y", "-qq", "rsync", stdout=subprocess.DEVNULL)
        missing.remove("rsync")
    if missing:
        sys.exit("Missing: " + " ".join(missing) + " (as root: apt-get install -y xvfb openbox xdotool x11-utils rsync)")
    run("cmake", "--build", build, "--target", PROGRAM, "zelqunpack", "zelqpack", stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--work", default="/tmp/zelq-bench-end-to-end")
    parser.add_argument("--sizes", default="300000,1000000")
    parser.add_argument("--parts", default="loads,deep,merge")
    parser.add_argument("--merge-files", type=int, default=20000)
    parser.add_argument("--program", help="another build of the program to measure, e.g. the one before a change")
    options = parser.parse_args()
    App.program = options.program and os.path.abspath(options.program)
    build = os.path.abspath(options.build)
    if not os.environ.get("ZELQ_BENCH_ON_DESKTOP"):
        set_up(build)
        os.environ["ZELQ_BENCH_ON_DESKTOP"] = "1"
        os.execv(os.path.join(ROOT, "tests", "desktop", "on_desktop.sh"),
                 ["on_desktop.sh", sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    bin_dir = os.path.join(build, "bin")
    work = os.path.abspath(options.work)
    os.makedirs(work, exist_ok=True)
    parts = options.parts.split(",")
    for size in map(int, options.sizes.split(",")):
        if "loads" in parts:
            bench_loads(bin_dir, work, size)
        if "deep" in parts:
            bench_deep(bin_dir, work, size)
    if "merge" in parts:
        bench_merge(bin_dir, work, options.merge_files)


if __name__ == "__main__":
    main()
