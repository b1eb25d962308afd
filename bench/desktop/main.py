#!/usr/bin/env python3
"""The desktop window beside the same interface in a Chromium app window,
under Xvfb, launches alternating so a burst of load falls on both:

  sign-in painted   launch -> the screen shows the settled sign-in screen
                    (the picture a first, long launch of the same kind left)
  processor time    user + system time of the tree at that moment
  footprint         the launched process tree's pages once painted, each
                    physical page counted once (what the tree holds on its own)
  round trip        `SELECT 1` through the channel, batches of sequential calls
                    timed in the page, against bench_bare_handler (a WebKitGTK
                    handler that replies at once, same message mechanism)

Usage: main.py --host build/host/tarvelo --webdriver-host build/host/tarvelo-webdriver
               --server build/server/tarvelo-server --bare build/bench/desktop/bench_bare_handler
               [--launches 9] [--calls 500] [--variant LABEL:VAR=VALUE[,VAR=VALUE...]]...
               [--breakdown N]
--variant adds the window launched with those environment variables too (say
TARVELO_COMPOSITING=always), alternating with the others and printed below;
HOST=<path> in it launches that build of the window instead.
Re-runs itself under xvfb-run when there is no display. Nothing passes or
fails on a time: read the ratios.
"""

import argparse
import array
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "e2e" / "desktop"))
import smoke  # noqa: E402
import webdriver  # noqa: E402

SCREEN = (1600, 1000)
WINDOW = (1320, 840)
# The screen is compared on a grid of pixels (every 8th in both directions, green
# channel only) with a tolerance: text is drawn a shade differently from run to run,
# and the caret blinks. Painted: at most MAX_DIFFERING grid pixels differ by more
# than TOLERANCE from the settled picture.
STEP = 8
TOLERANCE = 40
MAX_DIFFERING = 25


class Screen:
    """Grabs the whole root window through libX11 (ZPixmap)."""

    def __init__(self):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the display")
        self.root = self.x11.XDefaultRootWindow(self.display)

    def grab(self):
        image = self.x11.XGetImage(self.display, self.root, 0, 0, SCREEN[0], SCREEN[1], 0xFFFFFFFF, 2)
        line = image.contents.bytes_per_line
        data = ctypes.string_at(image.contents.data, line * image.contents.height)
        self.x11.XFree(image.contents.data)
        self.x11.XFree(image)
        pixel = line // SCREEN[0]
        return b"".join(data[row * line + 1:(row + 1) * line:pixel * STEP] for row in range(0, SCREEN[1], STEP))


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


def differing(grid, reference):
    return sum(1 for a, b in zip(grid, reference) if abs(a - b) > TOLERANCE)


def settled(screen, empty, steady=2.0, limit=120):
    """The screen once it has shown something and stayed the same for `steady`
    seconds: on a loaded machine a fixed wait can end on a half-started window."""
    deadline = time.monotonic() + limit
    last, since = screen.grab(), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.25)
        grid = screen.grab()
        if differing(grid, last) > MAX_DIFFERING or differing(grid, empty) <= MAX_DIFFERING:
            last, since = grid, time.monotonic()
        elif time.monotonic() - since >= steady:
            return grid
    return last


def descendants(pid):
    """`pid` and every process below it."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                parents[int(entry.name)] = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError):
                pass
    tree, frontier = {pid}, [pid]
    while frontier:
        parent = frontier.pop()
        for child, its_parent in parents.items():
            if its_parent == parent and child not in tree:
                tree.add(child)
                frontier.append(child)
    return tree


PAGE = 4096
PFN_MASK = (1 << 55) - 1


def footprint_mib(pid):
    """The tree's stand-alone footprint: every physical page that any of its
    processes maps, counted once, whoever else maps it too. PSS would split a
    library's pages with every other process on the machine that maps it (the
    desktop and browser tests of a busy machine), so the figure would fall as
    the machine gets busier. A mapping without shared pages is all the
    process's own (its resident size); the shared ones are told apart by their
    physical page numbers, which /proc/<pid>/pagemap shows to root only:
    elsewhere PSS stands in."""
    own_kib, shared = 0, set()
    for member in descendants(pid):
        try:
            own_kib += _own_kib(member, shared)
        except OSError:
            pass  # gone meanwhile
    if shared == {0}:
        return sum(_pss_kib(member) for member in descendants(pid)) / 1024
    return (own_kib + len(shared) * PAGE // 1024) / 1024


def _own_kib(pid, shared):
    """Adds the page numbers of `pid`'s shared mappings to `shared`; returns
    the size of the rest."""
    own_kib = 0
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for _, rss, has_shared, start, end in _mappings(pid):
            if not has_shared:
                own_kib += rss
            elif rss:
                shared.update(_present_pages(pagemap, start, end))
    return own_kib


def _present_pages(pagemap, start, end):
    pagemap.seek(start // PAGE * 8)
    entries = array.array("Q", pagemap.read((end - start) // PAGE * 8))
    return {e & PFN_MASK for e in entries if e >> 63}


def breakdown(pid):
    """Where the footprint lies: {(process, mapping): KiB}, each physical page
    given to the first process and mapping met that maps it (the launched
    process first, then its children by id), the same count as footprint_mib
    where pagemap is readable."""
    kib = {}
    seen = set()
    for member in sorted(descendants(pid), key=lambda m: (m != pid, m)):
        try:
            process = _process_name(member)
            for name, rss, shared, start, end in _mappings(member):
                if not rss:
                    continue
                if not shared:
                    kib[process, name] = kib.get((process, name), 0) + rss
                    continue
                with open(f"/proc/{member}/pagemap", "rb") as pagemap:
                    pages = _present_pages(pagemap, start, end) - seen
                seen |= pages
                kib[process, name] = kib.get((process, name), 0) + len(pages) * PAGE // 1024
        except OSError:
            pass  # gone meanwhile
    return kib


def _process_name(pid):
    # Chromium rewrites its command line into one string with spaces.
    words = Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").split()
    kind = next((w.decode()[7:] for w in words if w.startswith(b"--type=")), None)
    name = Path(f"/proc/{pid}/comm").read_text().strip()
    return f"{name} {kind}" if kind else name


def _mappings(pid):
    """(name, Rss KiB, has shared pages, start, end) of each mapping; anonymous
    ones named by their kind, files by their base name."""
    found = []
    for text in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        field = text.split()
        if not field:
            continue
        if not field[0].endswith(":"):
            start, end = (int(x, 16) for x in field[0].split("-"))
            name = Path(field[5]).name if len(field) > 5 and field[5].startswith("/") else (
                field[5] if len(field) > 5 else "[anon]")
            found.append([name, 0, False, start, end])
        elif field[0] == "Rss:":
            found[-1][1] = int(field[1])
        elif field[0] in ("Shared_Clean:", "Shared_Dirty:") and int(field[1]):
            found[-1][2] = True
    return found


def print_breakdown(name, kib, top):
    processes = {}
    for (process, _), size in kib.items():
        processes[process] = processes.get(process, 0) + size
    print(f"{name}: {sum(kib.values()) / 1024:.1f} MiB", flush=True)
    for process, size in sorted(processes.items(), key=lambda item: -item[1]):
        print(f"  {process:<40} {size / 1024:>7.1f} MiB")
        mine = sorted(((m, s) for (p, m), s in kib.items() if p == process), key=lambda item: -item[1])
        for mapping, size in mine[:top]:
            print(f"      {mapping:<36} {size / 1024:>7.1f} MiB")
    print(flush=True)


def _pss_kib(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_seconds(pid):
    """Processor time the tree has used so far (user and system, its living
    processes): the work behind a paint, which a loaded machine stretches far
    less than the wall time."""
    ticks = 0
    for member in descendants(pid):
        try:
            fields = Path(f"/proc/{member}/stat").read_text().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
        except (OSError, IndexError):
            pass
    return ticks / os.sysconf("SC_CLK_TCK")


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Variant:
    """One way of showing the interface, launched again and again on the same profile."""

    def __init__(self, name, command, env):
        self.name, self.command, self.env = name, command, env
        self.reference = None
        self.paint, self.footprint, self.cpu = [], [], []
        self.parts = None  # the last launch's breakdown, when asked for

    def launch(self, screen, settle):
        empty = screen.grab()
        started = time.monotonic()
        process = subprocess.Popen(self.command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if self.reference is None:
                time.sleep(settle)
                self.reference = settled(screen, empty)
                return None
            deadline = started + 60
            while time.monotonic() < deadline:
                if differing(screen.grab(), self.reference) <= MAX_DIFFERING:
                    painted = time.monotonic() - started
                    self.cpu.append(cpu_seconds(process.pid))
                    time.sleep(1.5)  # what the idle window holds, not its start-up peak
                    self.paint.append(painted)
                    self.footprint.append(footprint_mib(process.pid))
                    if self.parts is not None:
                        self.parts = breakdown(process.pid)
                    return painted
                time.sleep(0.005)
            print(f"{self.name}: the sign-in screen did not show within 60 s", flush=True)
            return None
        finally:
            stop(process)
            time.sleep(0.5)


TEMPORARY = []


def temporary_home():
    root, env = smoke.temporary_home()
    TEMPORARY.append(root)
    return env


def host_variant(host, name="window", extra=None):
    env = temporary_home()
    extra = dict(extra or {})
    host = extra.pop("HOST", host)  # another build of the window, say the one before a change
    env.update(extra)
    return Variant(name, [host], env)


def parse_variant(text):
    """`LABEL:VAR=VALUE[,VAR=VALUE...]` as (label, {VAR: VALUE})."""
    label, _, assignments = text.partition(":")
    pairs = [a.split("=", 1) for a in assignments.split(",") if a]
    if not label or any(len(p) != 2 for p in pairs):
        raise argparse.ArgumentTypeError(f"not LABEL:VAR=VALUE[,VAR=VALUE...]: {text}")
    return label, dict(pairs)


def session_bus():
    """A session bus of its own when there is none, as a desktop session has:
    without one, GLib starts `dbus-launch` to look for a bus each time a
    process first asks for it (GTK does when the web-view sets up its drag
    targets, and the network process), which no user's desktop pays."""
    if os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        return None
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    return bus


def chromium_variant(address, root):
    profile = Path(root) / "chromium"
    command = ["chromium", f"--app={address}", f"--user-data-dir={profile}",
               f"--window-size={WINDOW[0]},{WINDOW[1]}",
               f"--window-position={(SCREEN[0] - WINDOW[0]) // 2},{(SCREEN[1] - WINDOW[1]) // 2}",
               "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--password-store=basic"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    return Variant("Chromium", command, dict(os.environ))


WARM_CHANNEL = """
    const done = arguments[arguments.length - 1];
    const h = window.__HOST_INTERNALS__;
    (async () => {
      await h.invoke('plugin:sql|load', { db: arguments[0] });
      const args = { db: arguments[0], query: 'SELECT 1', values: [] };
      for (let i = 0; i < 50; i++) await h.invoke('plugin:sql|select', args);
      done(true);
    })().catch((e) => done(String(e)));
"""

ONE_BATCH = """
    const done = arguments[arguments.length - 1];
    const [db, calls] = [arguments[0], arguments[1]];
    const h = window.__HOST_INTERNALS__;
    (async () => {
      const args = { db, query: 'SELECT 1', values: [] };
      const t = performance.now();
      for (let i = 0; i < calls; i++) await h.invoke('plugin:sql|select', args);
      done((performance.now() - t) / calls);
    })().catch((e) => done(String(e)));
"""


def round_trips(webdriver_host, bare, calls, batches):
    """Per-call milliseconds of each batch: (bare handler, window). One batch of
    each in turn, so a burst of load falls on both."""
    env = temporary_home()
    driver = webdriver.Driver(env=env, cwd=env["HOME"])
    bare_ms, window_ms = [], []
    try:
        session = driver.new_session(webdriver_host, ["--automation"])
        session.timeouts(300000)
        smoke.wait_for(lambda: session.execute("return document.readyState") == "complete", 30)
        warmed = session.execute_async(WARM_CHANNEL, smoke.DB)
        if warmed is not True:
            return bare_ms, warmed
        for _ in range(batches):
            bare_out = subprocess.run([bare, "1", str(calls)], capture_output=True, text=True, timeout=300)
            bare_ms += [float(x) for x in bare_out.stdout.split()]
            batch = session.execute_async(ONE_BATCH, smoke.DB, calls)
            if not isinstance(batch, (int, float)):
                return bare_ms, batch
            window_ms.append(batch)
        session.delete()
    finally:
        driver.stop()
    return bare_ms, window_ms


def line(label, a, b, unit):
    ma, mb = statistics.median(a), statistics.median(b)
    print(f"{label:<34} {ma:>9.3f} {unit:<4} {mb:>9.3f} {unit:<4} {ma / mb:>6.2f}x", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--webdriver-host", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--launches", type=int, default=9)
    parser.add_argument("--calls", type=int, default=500)
    parser.add_argument("--variant", type=parse_variant, action="append", default=[])
    parser.add_argument("--breakdown", type=int, default=0, metavar="N",
                        help="print the last launch's footprint per process with its N largest mappings")
    options = parser.parse_args()
    for name in ("host", "webdriver_host", "server", "bare"):
        setattr(options, name, str(Path(getattr(options, name)).resolve()))
    if (status := smoke.rerun_under_xvfb(__file__)) is not None:
        return status

    print(f"load average: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}", flush=True)
    root = tempfile.mkdtemp(prefix="tarvelo-bench-desktop-")
    bus = session_bus()
    server = subprocess.Popen([options.server, "--port", "0", "--db", str(Path(root) / "server.db")],
                              stdout=subprocess.PIPE, text=True)
    try:
        address = server.stdout.readline().strip()
        screen = Screen()
        window = host_variant(options.host)
        chromium = chromium_variant(address, root)
        others = [host_variant(options.host, label, extra) for label, extra in options.variant]
        everyone = [window, chromium] + others
        if options.breakdown:
            for variant in everyone:
                variant.parts = {}
        for variant in everyone:
            variant.launch(screen, settle=8)  # the reference picture; also makes the profile
        for round_ in range(options.launches):
            # Each round starts with the next variant: a launch's time depends
            # on what ran just before it (the last one's processes still
            # winding down), and no variant should always come first.
            for variant in everyone[round_ % len(everyone):] + everyone[:round_ % len(everyone)]:
                variant.launch(screen, settle=0)
        for variant in [window] + others:
            print(f"{'':<34} {variant.name:>14} {'Chromium':>14} {'ratio':>7}")
            if variant.paint and chromium.paint:
                line("launch -> sign-in painted", [s * 1000 for s in variant.paint],
                     [s * 1000 for s in chromium.paint], "ms")
                line("processor time until painted", variant.cpu, chromium.cpu, "s")
                line("footprint (pages of the tree)", variant.footprint, chromium.footprint, "MiB")
        for variant in everyone:
            if variant.parts:
                print_breakdown(variant.name, variant.parts, options.breakdown)
        bare_ms, window_ms = round_trips(options.webdriver_host, options.bare, options.calls, options.launches)
        print(f"{'':<34} {'window':>14} {'bare handler':>14} {'ratio':>7}")
        if isinstance(window_ms, list) and bare_ms:
            line(f"SELECT 1 round trip ({options.calls} in a row)", window_ms, bare_ms, "ms")
        else:
            print(f"round trip failed: window {window_ms!r}, bare {bare_ms!r}")
    finally:
        stop(server)
        if bus:
            stop(bus)
        for folder in [root] + TEMPORARY:
            shutil.rmtree(folder, ignore_errors=True)
    print(f"load average: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
