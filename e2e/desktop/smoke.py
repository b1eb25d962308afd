#!/usr/bin/env python3
"""Desktop test of the real host under Xvfb, with a throw-away HOME and XDG
folders.

  1. The product `tarvelo` starts, its window is 1320x840, centred, no smaller
     than 980x640; the page boots and opens the database through the command
     channel, so "invoice-generator.db" appears in the application data folder;
     a screenshot is kept; asking the window to close ends the process (status 0).
  2. The WebDriver build (same host, automation allowed) is driven through
     WebKitWebDriver: commands round-trip through the channel (results, exact
     refusal texts, raw bytes to a file, a message without the key that never
     runs), navigation away and new windows are refused, a value put in local
     storage is still there after a restart, and closing the window ends the
     process. The median round trip is measured here.

Usage: smoke.py --host build/host/tarvelo --webdriver-host build/host/tarvelo-webdriver
                --artifacts build/artifacts/desktop
Re-runs itself under xvfb-run when there is no display.
"""

import argparse
import os
import secrets
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import webdriver  # noqa: E402
import x11  # noqa: E402

APP_ID = "com.tarvelo.invoicegenerator"
TITLE = "Tarvelo Invoice Generator"
DB = "sqlite:invoice-generator.db"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(predicate, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def screenshot(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    result = subprocess.run(["import", "-window", "root", str(path)], capture_output=True)
    if result.returncode == 0:
        print(f"screenshot: {path}", flush=True)
    else:
        print(f"screenshot failed: {result.stderr.decode(errors='replace').strip()}", flush=True)


def temporary_home():
    root = Path(tempfile.mkdtemp(prefix="tarvelo-desktop-"))
    env = dict(os.environ)
    env.update({
        "HOME": str(root / "home"),
        "XDG_DATA_HOME": str(root / "home/data"),
        "XDG_CONFIG_HOME": str(root / "home/config"),
        "XDG_CACHE_HOME": str(root / "home/cache"),
        "XDG_STATE_HOME": str(root / "home/state"),
        "XDG_RUNTIME_DIR": str(root / "runtime"),
        "NO_AT_BRIDGE": "1",
    })
    for name in ("home", "runtime"):
        (root / name).mkdir(mode=0o700)
    return root, env


def failures_at_start(host, env):
    no_display = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([host], env=no_display, capture_output=True, text=True, timeout=30)
    lines = result.stderr.strip().splitlines()
    check(result.returncode != 0 and len(lines) == 1 and "display" in lines[0],
          f"without a display: one line on stderr and a non-zero status ({result.returncode}, {lines})")
    homeless = {k: v for k, v in env.items() if k != "HOME" and not k.startswith("XDG_")}
    result = subprocess.run([host], env=homeless, capture_output=True, text=True, timeout=30)
    check(result.returncode == 101 and "No App config path was found!" in result.stderr,
          f"without a home folder: the fatal message and status 101 ({result.returncode}, {result.stderr.strip()})")


def product_window(host, env, artifacts):
    data_dir = Path(env["XDG_DATA_HOME"]) / APP_ID
    database = data_dir / "invoice-generator.db"
    started = time.monotonic()
    process = subprocess.Popen([host], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        booted = wait_for(database.exists, 30)
        boot_seconds = time.monotonic() - started
        check(booted, "the page boots and opens invoice-generator.db in the application data folder")
        window = wait_for(main_window, 10)
        if check(window is not None, "a window titled 'Tarvelo Invoice Generator' is shown"):
            wid, width, height, x, y = window
            check((width, height) == (1320, 840), f"the window is 1320x840 (got {width}x{height})")
            sw, sh = x11.screen_size()
            check((x, y) == ((sw - width) // 2, (sh - height) // 2), f"the window is centred (at {x},{y})")
            minimum = x11.minimum_size(wid)
            check(minimum == (980, 640), f"the window cannot be made smaller than 980x640 ({minimum})")
            role = x11.window_property(wid, "WM_WINDOW_ROLE")
            if role:
                check('"main"' in role, "the window's label is main")
        time.sleep(1.5)  # let the start page paint
        screenshot(artifacts / "desktop-start.png")

        # Libraries for work the window does not do: its own icon is a PNG
        # decoded by gdk-pixbuf (librsvg stays out) and the start-up script's
        # hash comes from GLib (OpenSSL stays out).
        unneeded = sorted({Path(m).name for m in mapped_files(process.pid)
                           if "librsvg" in Path(m).name or Path(m).name.startswith(("libcrypto.", "libssl."))})
        check(not unneeded, f"the window process loads neither librsvg nor OpenSSL ({unneeded})")

        web = [pid for pid in children_of(process.pid) if "WebKitWebProcess" in command_line(pid)]
        if web and environment_of(web[0]).get("WEBKIT_DISABLE_COMPOSITING_MODE") == "1":
            # Without compositing only the web process needs GL; the window's
            # own process must not load a driver (Mesa's brings LLVM along).
            drivers = sorted({m for m in mapped_files(process.pid) if m.endswith("_dri.so") or "libLLVM" in m})
            check(not drivers, f"the window process loads no GL driver when it does not composite ({drivers})")
            inherited = environment_of(web[0])
            check(all(inherited.get(name) == env.get(name) for name in ("GDK_GL", "__EGL_VENDOR_LIBRARY_FILENAMES")),
                  "the web process gets the environment's GL settings as they were")

        # A web process that dies is replaced and the page loaded again.
        if check(len(web) == 1, "the page runs in one web process"):
            os.kill(web[0], 9)
            replaced = wait_for(lambda: [pid for pid in children_of(process.pid)
                                         if "WebKitWebProcess" in command_line(pid) and pid != web[0]
                                         and process_alive(pid)], 15)
            check(bool(replaced) and process.poll() is None, "after its web process dies the page is loaded again")
            time.sleep(4)
            screenshot(artifacts / "desktop-after-web-process-crash.png")
        if window:
            x11.request_close(window[0])
        try:
            status = process.wait(15)
            check(status == 0, f"closing the window ends the process with status 0 (got {status})")
        except subprocess.TimeoutExpired:
            check(False, "closing the window ends the process")
        return boot_seconds
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        output = process.stdout.read().decode(errors="replace") if process.stdout else ""
        if output.strip():
            print("host output:\n" + output[-4000:], flush=True)


def main_window():
    """The main window once it exists (GTK also makes a tiny leader window with the same title)."""
    found = x11.find_window(TITLE)
    return found if found and found[1] >= 980 else None


def product_refuses_automation(host, env):
    """The product binary neither accepts --automation nor opens WebKit's
    remote inspector when the environment asks for one."""
    refused = subprocess.run([host, "--automation"], env=env, capture_output=True, text=True, timeout=30)
    check(refused.returncode == 2 and "unknown option --automation" in refused.stderr,
          f"the product binary refuses --automation as an unknown option (status {refused.returncode})")
    port = webdriver.free_port()
    inspected = dict(env, WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{port}", WEBKIT_INSPECTOR_HTTP_SERVER=f"127.0.0.1:{port}")
    process = subprocess.Popen([host], env=inspected, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for(main_window, 30)
        check(window is not None, "the product binary opens its window with the inspector variables set")
        time.sleep(1.5)
        import socket
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=2):
                listening = True
        except OSError:
            listening = False
        check(not listening, "the product binary opens no remote inspector")
        if window:
            x11.request_close(window[0])
        process.wait(15)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


INVOKE = """
const done = arguments[arguments.length - 1];
const [cmd, args, options] = arguments;
let payload = args;
if (options && options.bytes) payload = new Uint8Array(options.bytes);
window.__HOST_INTERNALS__.invoke(cmd, payload, options && options.headers ? { headers: options.headers } : undefined)
  .then((value) => done({ ok: value === undefined ? null : value }), (error) => done({ error: error }));
"""


def invoke(session, cmd, args=None, headers=None, bytes_=None):
    options = {}
    if headers is not None:
        options["headers"] = headers
    if bytes_ is not None:
        options["bytes"] = list(bytes_)
    return session.execute_async(INVOKE, cmd, args if args is not None else {}, options or None)


def save_dialog(session, home, artifacts):
    """The save dialog shows, Enter confirms the suggested name without an
    extension, the filter's extension is added, and the path is writable."""
    session.execute("""
        window.__dialog = undefined;
        window.__HOST_INTERNALS__.invoke('plugin:dialog|save', { options: { defaultPath: arguments[0],
            filters: [{ name: 'PDF', extensions: ['pdf'] }] } })
          .then((path) => { window.__dialog = { ok: path }; }, (error) => { window.__dialog = { error }; });
        return null;
    """, "Report été")
    dialog = wait_for(lambda: x11.find_window("Save As"), 15)
    if not check(dialog is not None, "plugin:dialog|save shows a 'Save As' dialog"):
        return
    time.sleep(1.0)
    screenshot(artifacts / "desktop-save-dialog.png")
    wid, width, height, x, y = dialog
    x11.keys((x + width // 2, y + height // 2), ["Return"])
    answer = wait_for(lambda: session.execute("return window.__dialog || null"), 15)
    chosen = answer.get("ok") if isinstance(answer, dict) else None
    if not check(isinstance(chosen, str) and chosen.endswith("/Report été.pdf"),
                 f"confirming a name without extension returns it with .pdf added ({answer})"):
        return
    from urllib.parse import quote
    written = invoke(session, "plugin:fs|write_file", headers={"path": quote(chosen, safe="")}, bytes_=b"%PDF-1.7")
    check(written == {"ok": None} and Path(chosen).read_bytes() == b"%PDF-1.7",
          f"the dialog's path outside the application folders is writable for the run ({written})")
    neighbour = str(Path(chosen).with_name("other.pdf"))
    refused = invoke(session, "plugin:fs|write_file", headers={"path": quote(neighbour, safe="")}, bytes_=b"x")
    check(refused == {"error": f"forbidden path: {neighbour}"}, f"a path the dialog never returned is refused ({refused})")


def children_of(pid):
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry.name))
    return found


def command_line(pid):
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def environment_of(pid):
    try:
        entries = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    except OSError:
        return {}
    return dict(e.decode(errors="replace").split("=", 1) for e in entries if b"=" in e)


def mapped_files(pid):
    try:
        return {line.split()[-1] for line in Path(f"/proc/{pid}/maps").read_text().splitlines()
                if len(line.split()) >= 6}
    except OSError:
        return set()


def process_alive(pid):
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
        return state != "Z"
    except OSError:
        return False


def driven_window(host, env, artifacts):
    data_dir = Path(env["XDG_DATA_HOME"]) / APP_ID
    driver = webdriver.Driver(env=env, cwd=env["HOME"])
    round_trip_ms = None
    page_load = None
    try:
        started = time.monotonic()
        session = driver.new_session(host, ["--automation"])
        session.timeouts(30000)
        browser = [pid for pid in children_of(driver.process.pid) if process_alive(pid)]
        check(len(browser) == 1, "WebKitWebDriver started one host process")
        check(session.url() == "app://localhost/index.html", "the start page is app://localhost/index.html")
        ready = wait_for(lambda: session.execute("return document.readyState") == "complete", 20)
        check(ready, "the start page loads")
        page_load = time.monotonic() - started
        shape = session.execute("const h = window.__HOST_INTERNALS__;"
                                "return [typeof h.invoke, h.key.length, h.os]")
        check(shape == ["function", 20, "linux"], f"__HOST_INTERNALS__ has invoke, a 20-character key, os linux ({shape})")

        loaded = invoke(session, "plugin:sql|load", {"db": DB})
        check(loaded == {"ok": DB}, f"plugin:sql|load answers the name ({loaded})")
        rows = invoke(session, "plugin:sql|select", {"db": DB, "query": "SELECT 1 AS one, 'é' AS two", "values": []})
        check(rows == {"ok": [{"one": 1, "two": "é"}]}, f"plugin:sql|select returns rows ({rows})")

        refusals = [
            ("plugin:fs|remove", {"path": "x"}, "Command plugin:fs|remove not allowed by ACL"),
            ("plugin:window|set_titel", {}, "Command plugin:window|set_titel not allowed by ACL"),
            ("plugin:sql|execute", {"db": DB, "values": []}, "command execute missing required key query"),
            ("plugin:path|resolve_directory", {"directory": "14"},
             "invalid args `directory` for command `resolve_directory`: invalid type: string \"14\", expected an integer"),
            ("plugin:opener|open_url", {"url": "file:///etc/passwd"}, "Not allowed to open url file:///etc/passwd"),
        ]
        for cmd, args, text in refusals:
            answer = invoke(session, cmd, args)
            check(answer == {"error": text}, f"{cmd} is refused with {text!r} ({answer})")

        # Raw bytes with a path holding spaces and non-ASCII, relative to the data folder.
        invoke(session, "plugin:fs|mkdir", {"path": "backups", "options": {"baseDir": 14, "recursive": True}})
        payload = bytes(range(256)) + "%PDF é\r\n".encode()
        name = "backups/Facture n° 1 – été.pdf"
        from urllib.parse import quote
        written = invoke(session, "plugin:fs|write_file", headers={"path": quote(name, safe=""), "options": '{"baseDir":14}'},
                         bytes_=payload)
        target = data_dir / name
        check(written == {"ok": None} and target.exists() and target.read_bytes() == payload,
              f"write_file stores raw bytes unchanged under a path with spaces and non-ASCII ({written})")
        profile = Path(env["XDG_STATE_HOME"]) / APP_ID / "webview" / "evil.txt"
        refused = invoke(session, "plugin:fs|write_text_file",
                         headers={"path": quote(str(profile), safe="")}, bytes_=b"x")
        check(refused == {"error": f"forbidden path: {profile}"} and not profile.exists(),
              f"writing into the web-view profile is refused ({refused})")
        folder = invoke(session, "plugin:path|resolve_directory", {"directory": 14})
        check(folder == {"ok": str(data_dir)}, f"resolve_directory 14 is the application data folder ({folder})")

        # A message without the key: nothing runs and it is never answered.
        forged = data_dir / "forged.txt"
        outcome = session.execute_async("""
            const done = arguments[arguments.length - 1];
            const message = JSON.stringify({ cmd: 'plugin:fs|write_text_file', body: btoa('x'),
                                             headers: { path: encodeURIComponent(arguments[0]) } });
            const answered = window.webkit.messageHandlers.tarvelo.postMessage(message).then(() => 'answered', () => 'rejected');
            Promise.race([answered, new Promise((r) => setTimeout(() => r('pending'), 700))]).then(done);
        """, str(forged))
        check(outcome == "pending" and not forged.exists(), f"a message without the key runs nothing and is not answered ({outcome})")

        # Several commands in flight at once all come back.
        many = session.execute_async("""
            const done = arguments[arguments.length - 1];
            const calls = [];
            for (let i = 0; i < 20; i++) calls.push(window.__HOST_INTERNALS__.invoke('plugin:path|join', { paths: ['a', String(i)] }));
            Promise.all(calls).then((r) => done(r), (e) => done(String(e)));
        """)
        check(many == [f"a/{i}" for i in range(20)], "twenty commands in flight are each answered")

        # The page's clock is coarse, so time batches of 20 sequential calls
        # and take the median of the per-call averages.
        batches = session.execute_async("""
            const done = arguments[arguments.length - 1];
            const h = window.__HOST_INTERNALS__;
            (async () => {
              const perCall = [];
              for (let b = 0; b < 25; b++) {
                const t = performance.now();
                for (let i = 0; i < 20; i++) {
                  await h.invoke('plugin:sql|select', { db: arguments[0], query: 'SELECT ? AS v', values: [i] });
                }
                perCall.push((performance.now() - t) / 20);
              }
              done(perCall);
            })().catch((e) => done(String(e)));
        """, DB)
        if check(isinstance(batches, list) and len(batches) == 25, "500 sequential selects round-trip"):
            round_trip_ms = statistics.median(batches)

        # Fences: no navigation away, no new windows.
        session.execute("window.location.href = 'https://example.com/'; return null")
        time.sleep(1.0)
        check(session.url().startswith("app://localhost/"), f"navigation away from app://localhost is refused ({session.url()})")
        opened = session.execute("const w = window.open('https://example.com/'); return w === null")
        check(opened, "window.open opens nothing")

        inline = session.execute_async("""
            const done = arguments[arguments.length - 1];
            const script = document.createElement('script');
            script.textContent = 'window.__inlineRan = true;';
            document.head.appendChild(script);
            setTimeout(() => done(window.__inlineRan === true), 200);
        """)
        check(inline is False, "the content security policy blocks an inline script")

        facilities = session.execute_async("""
            const done = arguments[arguments.length - 1];
            const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mP8/x8AAwMCAO+ip1sAAAAASUVORK5CYII=';
            const load = (src) => new Promise((resolve) => {
              const img = new Image();
              img.onload = () => resolve(img.width === 1);
              img.onerror = () => resolve(false);
              img.src = src;
            });
            (async () => {
              const blob = await (await new Promise((r) => {
                const c = document.createElement('canvas'); c.width = c.height = 1; c.toBlob(r, 'image/png');
              }));
              done({
                secure: window.isSecureContext,
                subtle: typeof crypto.subtle?.deriveBits === 'function',
                uuid: typeof crypto.randomUUID === 'function' && crypto.randomUUID().length === 36,
                clipboard: typeof navigator.clipboard?.writeText === 'function',
                dataImage: await load(png),
                blobImage: await load(URL.createObjectURL(blob)),
              });
            })().catch((e) => done(String(e)));
        """)
        check(facilities == {"secure": True, "subtle": True, "uuid": True, "clipboard": True,
                             "dataImage": True, "blobImage": True},
              f"secure context, WebCrypto, UUIDs, clipboard, data: and blob: images ({facilities})")

        save_dialog(session, data_dir.parent.parent / "home", artifacts)

        # Client-side routes have no file of their own: the start page answers.
        session.navigate("app://localhost/invoices/no-such-id/edit")
        wait_for(lambda: session.execute("return document.readyState") == "complete", 20)
        served = session.execute("return [location.pathname, document.title, typeof window.__HOST_INTERNALS__]")
        check(served == ["/invoices/no-such-id/edit", TITLE, "object"],
              f"a path without an asset is answered with the start page ({served})")

        token = secrets.token_hex(8)
        session.execute("localStorage.setItem('desktop-smoke', arguments[0]); return null", token)
        screenshot(artifacts / "desktop-driven.png")

        session.close_window()
        ended = wait_for(lambda: not any(process_alive(pid) for pid in browser), 15)
        check(ended, "closing the window through WebDriver ends the host process")
        session.delete()

        session = driver.new_session(host, ["--automation"])
        session.timeouts(30000)
        wait_for(lambda: session.execute("return document.readyState") == "complete", 20)
        kept = session.execute("return localStorage.getItem('desktop-smoke')")
        check(kept == token, f"local storage survives a restart ({kept!r})")
        session.close_window()
        session.delete()
    finally:
        driver.stop()
    return round_trip_ms, page_load


def rerun_under_xvfb(script):
    """Runs `script` again inside xvfb-run and returns its status, or None when
    this process already is the one under Xvfb."""
    if os.environ.get("TARVELO_DESKTOP_UNDER_XVFB"):
        return None
    if not shutil.which("xvfb-run"):
        print("xvfb-run is missing", file=sys.stderr)
        return 1
    env = dict(os.environ, TARVELO_DESKTOP_UNDER_XVFB="1")
    command = ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", sys.executable, script] + sys.argv[1:]
    return subprocess.call(command, env=env)


def run_desktop(script, parser, body):
    """Parses the command line (with the options every desktop test takes), runs
    `script` again under Xvfb when this process has no display of its own, and
    calls body(options, root, env) in a throw-away home removed afterwards.
    Returns the exit status."""
    parser.add_argument("--webdriver-host", required=True)
    parser.add_argument("--artifacts", required=True)
    options = parser.parse_args()

    status = rerun_under_xvfb(script)
    if status is not None:
        return status

    root, env = temporary_home()
    try:
        return body(options, root, env)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def smoke(options, root, env):
    artifacts = Path(options.artifacts).resolve()
    options.host = str(Path(options.host).resolve())
    options.webdriver_host = str(Path(options.webdriver_host).resolve())
    failures_at_start(options.host, env)
    boot = product_window(options.host, env, artifacts)
    product_refuses_automation(options.host, env)
    round_trip, page_load = driven_window(options.webdriver_host, env, artifacts)
    print(f"figure: start-up to the booted page opening its database: {boot * 1000:.0f} ms", flush=True)
    if page_load is not None:
        print(f"figure: host start to the start page loaded (WebDriver build): {page_load * 1000:.0f} ms", flush=True)
    if round_trip is not None:
        print(f"figure: median command round trip (plugin:sql|select): {round_trip:.3f} ms", flush=True)
    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        return 1
    print("desktop smoke: all checks passed", flush=True)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    return run_desktop(__file__, parser, smoke)


if __name__ == "__main__":
    sys.exit(main())
