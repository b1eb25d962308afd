#!/usr/bin/env python3
"""The main flows in the real desktop window, driven the way a person uses it:
clicks and typing through WebKitWebDriver on `tarvelo-webdriver`, the GTK save
dialog through XTest, under Xvfb with a throw-away HOME and XDG folders.

  1. Register -> the recovery key card -> tick -> "Continue to set up my
     business" -> the business tab of the settings; the business name is saved.
  2. Every sidebar entry shows its screen and heading.
  3. A new invoice with two items is saved and its view shows the total;
     a partial payment is recorded against it. In its editor, the largest
     usual figures show whole at the window's default size; its delete
     confirmation takes the focus, keeps Tab inside and gives it back.
  4. "Download PDF" opens the save dialog; a name typed without extension is
     saved with ".pdf" added, and the file is a PDF that qpdf accepts. Saving
     under that name again asks first: "Cancel" keeps the file, "Replace"
     writes it again.
  5. "Make recurring" on the invoice starts a monthly schedule. While the
     window is closed the schedule is moved three months back, as if the
     program had stayed closed that long; at the next start the four due
     invoices are made before anyone clicks, and the dashboard lists them.
  6. The theme is switched to dark; after the window is closed and started
     again the user is still signed in and the theme is still dark. The same
     holds after logging out and signing in again through the form with
     "Keep me signed in" ticked. The day's automatic backup is in the
     application data folder.

  7. The product binary, which takes no automation, is clicked through XTest
     to the invoice and "Print": GTK's print dialog shows, and printing to a
     file gives the paper alone.

Screenshots of the window land in the artifacts folder (desktop-flow-*.png),
with the printout (desktop-flow-printout.pdf).

Usage: flows.py --host build/host/tarvelo --webdriver-host build/host/tarvelo-webdriver
                --artifacts build/artifacts/desktop
(without --host the printing step is skipped)
Re-runs itself under xvfb-run when there is no display.
"""

import argparse
import json
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import webdriver  # noqa: E402
import x11  # noqa: E402
from smoke import APP_ID, TITLE, children_of, command_line, process_alive, run_desktop  # noqa: E402
from window import STORED, FlowFailed, Window, check, wait_until, window_screenshot  # noqa: E402


def register(w, person):
    w.wait(lambda: w.find("button", "Sign in") or w.find("button", "Create account"), "the start page shows a sign-in form")
    w.press("link", "Create one")
    w.get("button", "Create account")
    w.fill("Full name", person["name"])
    w.fill("Email", person["email"])
    w.fill("Password", person["password"])
    w.fill("Confirm password", person["password"])
    w.press("button", "Create account")
    key = w.wait(lambda: w.text("[data-testid=recovery-key]"), "the recovery key card shows the key")
    check(bool(re.fullmatch(r"[A-Z0-9]{4}(-[A-Z0-9]{4})+", key)), f"the recovery key reads as groups of four ({key})")
    proceed = w.get("button", "Continue to set up my business")
    check(w.js("return arguments[0].disabled", proceed), "continuing waits for the tick")
    w.press("label", "I have saved my recovery key")
    w.wait(lambda: not w.js("return arguments[0].disabled", proceed), "the tick enables continuing")
    w.click(proceed)
    w.get("button", "Log out")
    w.see_text(".topbar-title", "Settings")
    check(w.route() == "/settings", f"registration lands on /settings ({w.route()})")
    tab = w.get("tab", "Business profile")
    check(w.js("return arguments[0].getAttribute('aria-selected')", tab) == "true", "the business tab is selected")
    w.fill("Business name", person["business"])
    w.press("button", "Save profile")
    w.toast("Settings saved")
    w.see_text(".brand-name", person["business"])


def every_screen(w, person, artifacts):
    first = person["name"].split(" ")[0]
    headings = [
        ("Dashboard", "/", lambda h: h.endswith(first)),
        ("Invoices", "/invoices", lambda h: h == "Invoices"),
        ("Quotations", "/quotations", lambda h: h == "Quotations"),
        ("Payments", "/payments", lambda h: h == "Payments"),
        ("Clients", "/clients", lambda h: h == "Clients"),
        ("Items", "/items", lambda h: h == "Items"),
        ("Recurring", "/recurring", lambda h: h == "Recurring invoices"),
        ("Settings", "/settings", lambda h: h == "Settings"),
    ]
    for label, route, heading_ok in headings:
        w.press("link", label, ".sidebar")
        w.see_text(".topbar-title", label)
        heading = w.wait(lambda: w.text(".page-head h1"), f"the {label} screen shows its heading")
        check(heading_ok(heading) and w.route() == route, f"{label}: heading {heading!r} at {w.route()}")
        if label == "Dashboard":
            check(w.js("return document.documentElement.dataset.theme") == "light", "the window starts light")
            w.painted()
            window_screenshot(artifacts / "desktop-flow-dashboard-light.png")


def new_invoice(w):
    w.press("button", "New invoice")
    w.get("label", "Item 1 name")
    check(w.js("return arguments[0].value", w.get("label", "Invoice number")) == "INV-0001", "the first number is INV-0001")
    w.fill("Client name *", "Northwind Traders")
    w.fill("Item 1 name", "Website design")
    w.fill("Item 1 quantity", "2")
    w.fill("Item 1 price", "450")
    w.press("button", "Add item")
    w.fill("Item 2 name", "Hosting for a year")
    w.fill("Item 2 price", "120.50")
    w.get("region", "Summary")
    w.wait(lambda: "$1,020.50" in (w.text("[aria-label=Summary]") or ""), "the editor's summary totals $1,020.50")
    w.press("button", "Save invoice")
    w.wait(lambda: re.fullmatch(r"/invoices/[0-9a-f-]{36}", w.route()), "saving opens the invoice's view")
    w.toast("INV-0001 saved")
    w.see_text(".topbar-title", "INV-0001")
    w.see_text(".paper-grand dd", "$1,020.50")
    w.see_text("[aria-label='Payment status'] .iv-totals dd", "$1,020.50")


def record_payment(w):
    w.press("button", "Record payment", "[aria-label='Payment status']")
    w.get("dialog", "Record payment")
    dialog = "[role=dialog][aria-label='Record payment']"
    amount = w.get("label", "Amount (USD)", dialog)
    check(w.js("return arguments[0].value", amount) == "1020.5", "the amount offered is the balance")
    w.type(amount, "400")
    w.press("button", "Record payment", dialog)
    w.toast("Payment of $400.00 recorded")
    w.wait(lambda: not w.find("dialog", "Record payment"), "the payment dialog closes")
    w.see_text("[data-testid=side-remaining]", "$620.50")
    w.see_text("[aria-label='Payment status'] .badge", "Partially Paid")
    w.see_text("[data-testid=paper-balance]", "$620.50")
    rows = w.js("return document.querySelectorAll('[data-testid=payment-row]').length")
    check(rows == 1, f"the payment history lists one payment ({rows})")
    stored = w.session.execute_async(STORED, "SELECT number, grand_total, amount_paid FROM invoices")
    check(stored == {"ok": [{"number": "INV-0001", "grand_total": 1020.5, "amount_paid": 400}]},
          f"the database file holds the invoice and the payment ({stored})")


# Boxes of the items table whose text does not fit them, and sideways scrolling.
CLIPPED = """
const out = [];
for (const el of document.querySelectorAll('.ed-item input, .ed-net')) {
  if (el.scrollWidth > el.clientWidth) out.push(el.getAttribute('aria-label') || el.className);
}
for (const select of document.querySelectorAll('.ed-item select')) {
  const style = getComputedStyle(select);
  const probe = document.createElement('span');
  probe.style.font = style.font;
  probe.style.position = 'absolute';
  probe.textContent = select.selectedOptions[0] ? select.selectedOptions[0].textContent : '';
  document.body.append(probe);
  const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 16;
  if (probe.getBoundingClientRect().width > room) out.push(probe.textContent + ' cut in its select');
  probe.remove();
}
const scroller = document.querySelector('.ed-items-scroll');
if (scroller.scrollWidth > scroller.clientWidth) out.push('items table scrolls sideways');
return out;
"""


def items_fit(w, artifacts):
    """At the window's default size the largest usual figures show whole, spin buttons and all."""
    w.press("button", "Edit")
    w.get("label", "Item 2 name")
    largest = {"name": "Hosting (12 months), backups and support", "quantity": "9999.99",
               "price": "999999.99", "discount": "999999.99"}
    for field, text in largest.items():
        w.fill(f"Item 2 {field}", text)
    w.js("const s = document.querySelectorAll('.ed-item select')[1];"
         "s.value = 'amount'; s.dispatchEvent(new Event('change', { bubbles: true }));")
    w.painted()
    window_screenshot(artifacts / "desktop-flow-items.png")
    clipped = w.js(CLIPPED)
    check(clipped == [], f"every figure of the items table shows whole ({clipped})")
    print("ok   the items table shows every figure whole", flush=True)
    w.press("button", "Cancel")
    w.wait(lambda: re.fullmatch(r"/invoices/[0-9a-f-]{36}", w.route()), "Cancel goes back to the view")
    w.get("button", "Delete invoice")


FOCUSED = """
const el = document.activeElement;
return { text: el ? el.textContent.trim() : '', inDialog: Boolean(el && el.closest('[role=dialog]')) };
"""


def dialog_focus(w, artifacts):
    """A confirmation takes the focus, keeps Tab inside, and gives the focus back on Escape."""
    opener = w.get("button", "Delete invoice")
    w.js("arguments[0].focus()", opener)
    w.click(opener)
    w.get("dialog", "Delete INV-0001?")
    w.wait(lambda: w.js(FOCUSED) == {"text": "Cancel", "inDialog": True}, "the confirmation focuses Cancel")
    w.painted()
    window_screenshot(artifacts / "desktop-flow-confirm.png")
    for _ in range(4):
        w._element(w.js("return document.activeElement"), "/value", {"text": "\uE004"})
        check(w.js(FOCUSED)["inDialog"], "Tab stays inside the dialog")
    w._element(w.js("return document.activeElement"), "/value", {"text": "\uE00C"})
    w.wait(lambda: not w.find("dialog", "Delete INV-0001?"), "Escape closes the confirmation")
    w.wait(lambda: w.js(FOCUSED) == {"text": "Delete invoice", "inDialog": False}, "the focus is back on Delete invoice")
    print("ok   the confirmation takes, holds and gives back the focus", flush=True)


def download_pdf(w, root, artifacts):
    w.press("button", "Download PDF")
    dialog = w.wait(lambda: x11.find_window("Save As"), "\"Download PDF\" shows the 'Save As' dialog")
    time.sleep(1.0)  # the file chooser fills its folder view before it takes keys reliably
    subprocess.run(["import", "-window", "root", str(artifacts / "desktop-flow-save-dialog.png")], capture_output=True)
    wid, width, height, x, y = dialog
    name = "northwind-march"
    x11.keys((x + width // 2, y + height // 2), ["ctrl+a", *name, "Return"])
    w.toast(f"PDF saved: {name}.pdf")
    found = w.wait(lambda: [p for p in root.rglob(f"{name}*") if p.is_file()], "the PDF is written")
    check([p.name for p in found] == [f"{name}.pdf"], f"one file, with .pdf added ({[str(p) for p in found]})")
    data = found[0].read_bytes()
    check(data.startswith(b"%PDF-"), f"the file starts with %PDF- ({data[:8]!r}, {len(data)} bytes)")
    qpdf = subprocess.run(["qpdf", "--check", str(found[0])], capture_output=True, text=True)
    check(qpdf.returncode == 0, f"qpdf --check accepts it ({qpdf.returncode}: {(qpdf.stdout + qpdf.stderr).strip()[-300:]})")
    if shutil.which("pdftotext"):
        text = subprocess.run(["pdftotext", str(found[0]), "-"], capture_output=True, text=True).stdout
        check("INV-0001" in text and "Northwind Traders" in text and "1,020.50" in text,
              "the PDF names the invoice, the client and the total")


def save_over(w, root, artifacts):
    """Typing the same name again without extension: the host asks before
    replacing the file with the added extension; "Cancel" leaves it alone,
    "Replace" writes it again."""
    target = root / "home" / "northwind-march.pdf"
    before = target.stat()
    # Toasts from the earlier save may still be on screen: count the new ones.
    watch = """
        window.__newToasts?.observer.disconnect();
        const seen = { texts: [], observer: new MutationObserver((records) => {
          for (const r of records) for (const n of r.addedNodes) seen.texts.push(n.textContent.trim());
        }) };
        seen.observer.observe(document.querySelector('.toast-area'), { childList: true });
        window.__newToasts = seen;
        return null;
    """
    new_toasts = "return window.__newToasts.texts"
    for answer in ("Escape", "alt+r"):
        w.js(watch)
        w.press("button", "Download PDF")
        dialog = w.wait(lambda: x11.find_window("Save As"), "\"Download PDF\" shows the 'Save As' dialog again")
        time.sleep(1.0)  # as above: the chooser settles before it takes keys
        _, width, height, x, y = dialog
        x11.keys((x + width // 2, y + height // 2), ["ctrl+a", *"northwind-march", "Return"])
        question = w.wait(lambda: [s for s in x11.shown_windows() if not s[0] and s[3] < 900],
                          "the host asks before replacing northwind-march.pdf")[0]
        if answer == "Escape":
            time.sleep(0.3)  # the question paints before the grab
            subprocess.run(["import", "-window", "root", str(artifacts / "desktop-flow-replace-question.png")],
                           capture_output=True)
        _, qx, qy, qw, qh = question
        x11.keys((qx + qw // 2, qy + qh // 2), [answer])
        w.wait(lambda: not [s for s in x11.shown_windows() if not s[0] and s[3] < 900], "the question closes")
        w.wait(lambda: w.find("button", "Download PDF") and
               not w.js("return arguments[0].disabled", w.find("button", "Download PDF")),
               "the download is over")
        if answer == "Escape":
            after = target.stat()
            check((after.st_mtime_ns, after.st_size) == (before.st_mtime_ns, before.st_size)
                  and w.js(new_toasts) == [],
                  f"cancelling the question leaves the file alone and reports nothing ({w.js(new_toasts)})")
        else:
            w.wait(lambda: target.stat().st_mtime_ns != before.st_mtime_ns, "replacing writes the file again")
            check(target.read_bytes().startswith(b"%PDF-"), "the replaced file is a PDF")
            w.wait(lambda: w.js(new_toasts) == ["PDF saved: northwind-march.pdf"], "replacing reports the save")
            print("ok   \"Replace\" writes the file again and says so", flush=True)


def make_recurring(w):
    """From the invoice's view: the schedule's form offers monthly, and starting it lists it."""
    w.press("link", "Invoices", ".sidebar")
    w.see_text(".topbar-title", "Invoices")
    w.press("button", "View", "[data-testid=doc-row]")  # the only invoice so far: INV-0001
    w.see_text(".topbar-title", "INV-0001")
    w.press("button", "Make recurring")
    dialog = "[role=dialog][aria-label='Make INV-0001 recurring']"
    w.wait(lambda: (w.text(f"{dialog} [data-testid=schedule-preview]") or "").startswith("Every month on the "),
           "the form offers a monthly schedule")
    w.press("button", "Start schedule", dialog)
    w.wait(lambda: w.route() == "/recurring", "starting the schedule opens the Recurring screen")
    w.see_text("[data-testid=schedule-row] .badge", "Active")


def first_of_month(months_back):
    today = time.localtime()
    index = today.tm_year * 12 + (today.tm_mon - 1) - months_back
    return f"{index // 12:04d}-{index % 12 + 1:02d}-01"


def three_months_pass(data_dir):
    """What three months with the program closed look like to the schedule:
    its next issue date lies three months back (on the 1st, so the count of
    due invoices is the same whatever today's date)."""
    import sqlite3
    db = sqlite3.connect(data_dir / "invoice-generator.db")
    try:
        with db:
            changed = db.execute("UPDATE recurring_schedules SET next_issue_date = ?, anchor_day = 1",
                                 (first_of_month(3),)).rowcount
    finally:
        db.close()
    check(changed == 1, f"the schedule is moved back ({changed} rows)")


def made_at_start(w):
    """The start-up run made one invoice per missed month and this month's, oldest first."""
    expected = [first_of_month(m) for m in (3, 2, 1, 0)]
    query = "SELECT issue_date FROM invoices WHERE number <> 'INV-0001' ORDER BY issue_date"
    w.wait(lambda: w.session.execute_async(STORED, query) == {"ok": [{"issue_date": d} for d in expected]},
           lambda: f"the four due invoices are made at start-up ({w.session.execute_async(STORED, query)})")
    print(f"ok   made at start-up: {', '.join(expected)}", flush=True)
    w.press("link", "Dashboard", ".sidebar")
    w.wait(lambda: w.js("return document.querySelectorAll(\"[aria-label='Made by recurring schedules'] li\").length") == 4,
           "the dashboard lists the four made invoices")


def dark_theme(w, artifacts):
    w.press("button", "Dark mode")
    w.wait(lambda: w.js("return document.documentElement.dataset.theme") == "dark", "the theme turns dark")
    w.get("button", "Light mode")
    w.painted()
    window_screenshot(artifacts / "desktop-flow-invoice-dark.png")
    w.press("link", "Settings", ".sidebar")
    w.see_text(".topbar-title", "Settings")
    w.get("label", "Business name")
    w.painted()
    window_screenshot(artifacts / "desktop-flow-settings-dark.png")


def after_restart(w, person):
    w.get("button", "Log out", timeout=30)
    print("ok   still signed in after the restart", flush=True)
    check(w.js("return document.documentElement.dataset.theme") == "dark", "the theme is still dark")
    w.see_text(".user-chip-name", person["name"])
    w.see_text(".brand-name", person["business"])
    w.press("link", "Invoices", ".sidebar")
    w.wait(lambda: "INV-0001" in (w.text(".content") or ""), "the saved invoice is listed after the restart")


def sign_in_again(w, person):
    """Out, and back in through the form with "Keep me signed in" as offered."""
    w.press("button", "Log out")
    w.wait(lambda: w.text(".auth-card h1") == "Welcome back", "logging out shows the sign-in form")
    check(w.route() == "/login", f"logging out lands on /login ({w.route()})")
    w.fill("Email", person["email"])
    w.fill("Password", person["password"])
    keep = w.get("label", "Keep me signed in")
    check(w.js("return arguments[0].checked", keep) is True, "\"Keep me signed in\" is ticked by default")
    w.press("button", "Sign in")
    w.get("button", "Log out")
    w.see_text(".topbar-title", "Dashboard")


def daily_backup(w, data_dir):
    """The automatic backup of the day, written a moment after sign-in into the
    application data folder through the file commands."""
    files = w.wait(lambda: sorted((data_dir / "backups").glob("backup-ada_example_com-*.json")),
                   "the daily backup is written under backups/ in the application data folder")
    check(len(files) == 1, f"one backup for the day ({[f.name for f in files]})")
    backup = json.loads(files[0].read_text())
    check(backup.get("version") == 2 and isinstance(backup.get("settings"), dict)
          and isinstance(backup.get("invoices"), list), f"the backup holds the account's data ({sorted(backup)})")
    stored = w.session.execute_async(STORED, "SELECT last_backup_at FROM settings")
    rows = stored.get("ok") if isinstance(stored, dict) else None
    check(bool(rows) and bool(rows[0]["last_backup_at"]), f"the backup time is kept in the settings ({stored})")


# Grows the given backup with long client rows in the page itself (a text of
# several megabytes is slow to hand over through WebDriver), then picks it as
# the file to restore. Answers the file's length.
PICK_FILE = """
const [text, count, address] = arguments;
const backup = JSON.parse(text);
for (let n = 0; n < count; n += 1) {
  const at = backup.exported_at;
  backup.clients.push({ id: crypto.randomUUID(), name: `Client ${n}`, company: '', email: '', address,
                        phone: '', created_at: at, updated_at: at });
}
const grown = JSON.stringify(backup);
const input = document.querySelector('input[aria-label="Backup file"]');
const chosen = new DataTransfer();
chosen.items.add(new File([grown], 'large-backup.json', { type: 'application/json' }));
input.files = chosen.files;
input.dispatchEvent(new Event('change', { bubbles: true }));
return grown.length;
"""

# Notes every share of the restore the progress bar showed between its ends.
WATCH_PROGRESS = """
window.__shares = [];
new MutationObserver(() => {
  const bar = document.querySelector('progress[aria-label="Restore progress"]');
  if (bar && bar.value > 0 && bar.value < 1) window.__shares.push(bar.value);
}).observe(document.body, { childList: true, subtree: true, attributes: true });
return null;
"""


def large_restore(w, data_dir):
    """The day's backup grown past what one channel message carries (4 MiB of
    statement text) with long client rows, restored on the settings screen:
    it goes in several messages inside one transaction the host holds, and
    every row arrives."""
    files = sorted((data_dir / "backups").glob("backup-ada_example_com-*.json"))
    text = files[-1].read_text()
    backup = json.loads(text)
    added, address = 3500, "12 Long Road, " * 110
    w.press("link", "Settings", ".sidebar")
    w.press("tab", "Backup & data")
    w.js(WATCH_PROGRESS)
    size = w.js(PICK_FILE, text, added, address)
    check(size > 5 * 1024 * 1024, f"the backup is larger than one message ({size} characters)")
    dialog = w.get("dialog", "Restore this backup?")
    began = time.monotonic()
    w.press("button", "Replace my data", dialog)
    clients = len(backup["clients"]) + added
    expected = (f"Restored {len(backup['invoices'])} invoices, {clients} clients, "
                f"{len(backup['payments'])} payments")
    w.wait(lambda: w.js("return [...document.querySelectorAll('.toast')].some((t) => t.textContent.trim() === arguments[0])",
                        expected), f"the toast {expected!r} shows", 120)
    print(f"ok   restored {size} characters in {time.monotonic() - began:.1f} s", flush=True)
    shares = w.js("return window.__shares")
    # One message would jump from nothing to all; parts show a share between.
    check(len(shares) >= 1, f"the restore went in parts, its progress shown between its ends ({shares})")
    stored = w.session.execute_async(STORED, "SELECT count(*) AS n, max(length(address)) AS longest FROM clients")
    rows = stored.get("ok") if isinstance(stored, dict) else None
    check(bool(rows) and rows[0]["n"] == clients and rows[0]["longest"] == len(address),
          f"every client of the backup is stored ({stored})")


def print_places(w):
    """Where "Invoices", the INV-0001 row and "Print" sit in the window. The
    product binary takes no automation, so its print dialog is reached by
    clicking these places with XTest; the window and layout are the same."""
    w.press("link", "Invoices", ".sidebar")
    w.see_text(".topbar-title", "Invoices")
    invoices = w.centre("link", "Invoices", ".sidebar")
    # The list draws again once its rows arrive, so the cell is looked up
    # afresh each time it is used.
    cell = ("const td = [...document.querySelectorAll('.content td')].find((c) => c.textContent.trim() === 'INV-0001');"
            "if (!td) return null; const r = td.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];")
    w.wait(lambda: w.js(cell), "INV-0001 is listed")
    time.sleep(0.5)  # nothing tells when the list has stopped drawing; let it settle
    row = w.wait(lambda: w.js(cell), "INV-0001 is still listed")
    w.js("document.elementFromPoint(arguments[0], arguments[1]).click(); return null", *row)
    w.wait(lambda: re.fullmatch(r"/invoices/[0-9a-f-]{36}", w.route()), "a click on the row opens the invoice")
    return {"invoices": invoices, "row": row, "print": w.centre("button", "Print")}


def print_in_product(host, env, places, artifacts):
    """"Print" in the product window opens GTK's print dialog; printing to a
    file gives the paper alone, as the print rules ask."""
    output = Path(env["HOME"]) / "output.pdf"  # GTK's "Print to File" default, in the working folder
    process = subprocess.Popen([host], env=env, cwd=env["HOME"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        found = None
        deadline = time.monotonic() + 30
        while not (found and found[1] >= 980) and time.monotonic() < deadline:
            found = x11.find_window(TITLE)
            time.sleep(0.1)
        check(bool(found) and found[1] >= 980, "the product window opens")
        def at(name):
            # Looked up at each click: the window may still be placing itself.
            now = x11.find_window(TITLE)
            return now[3] + places[name][0], now[4] + places[name][1]

        def print_dialog():
            return [s for s in x11.shown_windows() if s[0] == "Print"]

        # Nothing in the page can be asked here, so each click gets a moment
        # and the whole path is tried again when the dialog does not come.
        dialog = []
        for attempt in range(4):
            time.sleep(1.5)
            for place in ("invoices", "row"):
                x11.click(at(place))
                time.sleep(1.0)
            x11.click(at("print"))
            deadline = time.monotonic() + 5
            while not dialog and time.monotonic() < deadline:
                dialog = print_dialog()
                time.sleep(0.1)
            if dialog:
                break
        if not dialog:
            subprocess.run(["import", "-window", "root", str(artifacts / "desktop-flow-failure.png")], capture_output=True)
        check(bool(dialog), f"\"Print\" in the product window opens the print dialog (windows: {x11.shown_windows()})")
        time.sleep(1.0)  # the dialog lists its printers before it takes a choice
        subprocess.run(["import", "-window", "root", str(artifacts / "desktop-flow-print-dialog.png")], capture_output=True)
        _, dx, dy, _, _ = dialog[0]
        x11.click((dx + 80, dy + 86))  # the first printer: "Print to File"
        x11.keys((dx + 80, dy + 86), ["alt+p"])
        sizes = []

        def settled():
            sizes.append(output.stat().st_size if output.exists() else 0)
            return len(sizes) > 4 and sizes[-1] > 0 and len(set(sizes[-5:])) == 1

        deadline = time.monotonic() + 30
        while not settled() and time.monotonic() < deadline:
            time.sleep(0.2)
        check(output.exists() and output.read_bytes().startswith(b"%PDF-"), "printing to a file writes a PDF")
        qpdf = subprocess.run(["qpdf", "--check", str(output)], capture_output=True, text=True)
        check(qpdf.returncode == 0, f"qpdf --check accepts the printout ({qpdf.returncode})")
        shutil.copy(output, artifacts / "desktop-flow-printout.pdf")
        text = " ".join(subprocess.run(["pdftotext", str(output), "-"], capture_output=True, text=True).stdout.split())
        check("INV-0001" in text and "Northwind Traders" in text and "$1,020.50" in text,
              "the printout shows the invoice")
        check(not any(word in text for word in ("Record payment", "Download PDF", "Dashboard", "Payment history")),
              "the printout holds the paper alone, without the window around it")
        x11.request_close(found[0])
        status = process.wait(15)
        check(status == 0, f"closing the product window ends it with status 0 ({status})")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def start(driver, host):
    session = driver.new_session(host, ["--automation"])
    session.timeouts(30000)
    hosts = [pid for pid in children_of(driver.process.pid) if process_alive(pid)]
    w = Window(session)
    w.wait(lambda: w.js("return document.readyState") == "complete", "the start page loads", 30)
    return session, hosts, w


def close(session, hosts, w):
    session.close_window()
    w.wait(lambda: not any(process_alive(pid) for pid in hosts), "closing the window ends the host process")
    session.delete()


def run(host, product, env, root, artifacts):
    person = {"name": "Ada Lovelace", "email": "ada@example.com", "password": "engine1843",
              "business": "Analytical Studio"}
    driver = webdriver.Driver(env=env, cwd=env["HOME"])
    session = None
    timings = {}
    try:
        started = time.monotonic()
        session, hosts, w = start(driver, host)
        try:
            for name, step in [
                ("register", lambda: register(w, person)),
                ("every screen", lambda: every_screen(w, person, artifacts)),
                ("new invoice", lambda: new_invoice(w)),
                ("payment", lambda: record_payment(w)),
                ("items fit", lambda: items_fit(w, artifacts)),
                ("dialog focus", lambda: dialog_focus(w, artifacts)),
                ("pdf", lambda: download_pdf(w, root, artifacts)),
                ("replace pdf", lambda: save_over(w, root, artifacts)),
                ("theme", lambda: dark_theme(w, artifacts)),
                ("recurring", lambda: make_recurring(w)),
            ]:
                began = time.monotonic()
                step()
                timings[name] = time.monotonic() - began
        except (FlowFailed, webdriver.WebDriverError):
            window_screenshot(artifacts / "desktop-flow-failure.png")
            raise

        def restart(while_closed=None):
            nonlocal session, hosts, w
            close(session, hosts, w)
            if while_closed:
                while_closed()
            session, hosts, w = start(driver, host)

        try:
            began = time.monotonic()
            restart(lambda: three_months_pass(Path(env["XDG_DATA_HOME"]) / APP_ID))
            after_restart(w, person)
            timings["restart"] = time.monotonic() - began
            made_at_start(w)
            sign_in_again(w, person)
            restart()
            after_restart(w, person)
            daily_backup(w, Path(env["XDG_DATA_HOME"]) / APP_ID)
            places = print_places(w)
        except (FlowFailed, webdriver.WebDriverError):
            window_screenshot(artifacts / "desktop-flow-failure.png")
            raise
        close(session, hosts, w)
        session = None
    finally:
        if session is not None:
            session.delete()
        driver.stop()
    if product:
        began = time.monotonic()
        # WebKit's helper processes outlive the window for a moment; the
        # product must not start while they still hold the profile.
        wait_until(lambda: not processes_with_home(env["HOME"]), lambda: f"the WebDriver run's processes are gone ({[command_line(p) for p in processes_with_home(env['HOME'])]})", 30)
        print_in_product(product, env, places, artifacts)
        timings["print"] = time.monotonic() - began
    else:
        print("skipped: printing in the product window (no --host given)", flush=True)
    # A restore replaces the account's documents, so it comes after everything
    # that looks for them.
    began = time.monotonic()
    wait_until(lambda: not processes_with_home(env["HOME"]), "the earlier windows' processes are gone", 30)
    driver = webdriver.Driver(env=env, cwd=env["HOME"])
    try:
        session, hosts, w = start(driver, host)
        try:
            w.get("button", "Log out", timeout=30)
            large_restore(w, Path(env["XDG_DATA_HOME"]) / APP_ID)
        except (FlowFailed, webdriver.WebDriverError):
            window_screenshot(artifacts / "desktop-flow-failure.png")
            raise
        close(session, hosts, w)
    finally:
        driver.stop()
    timings["large restore"] = time.monotonic() - began
    timings["whole flow"] = time.monotonic() - started
    return timings


def processes_with_home(home):
    """The host and WebKit processes of this run (the session bus and the
    services GTK started on it stay for the whole X session, harmlessly)."""
    wanted = f"HOME={home}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or not process_alive(int(entry.name)):
            continue
        try:
            if wanted not in (entry / "environ").read_bytes().split(b"\0"):
                continue
        except OSError:
            continue
        program = Path(command_line(int(entry.name)).split(" ")[0]).name
        if program.startswith(("WebKit", "tarvelo")):
            found.append(int(entry.name))
    return found


def flows(options, root, env):
    artifacts = Path(options.artifacts).resolve()
    (artifacts / "desktop-flow-failure.png").unlink(missing_ok=True)  # from an earlier run
    host = str(Path(options.webdriver_host).resolve())
    product = str(Path(options.host).resolve()) if options.host else None
    try:
        timings = run(host, product, env, root, artifacts)
    except (FlowFailed, webdriver.WebDriverError, OSError) as error:
        # OSError covers a WebDriver request that timed out (a host that
        # refuses automation never answers the new session).
        print(f"desktop flows failed: {error!r}", flush=True)
        return 1
    for name, seconds in timings.items():
        print(f"figure: {name}: {seconds * 1000:.0f} ms", flush=True)
    print("desktop flows: all checks passed", flush=True)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", help="the product binary, for printing (it takes no automation)")
    return run_desktop(__file__, parser, flows)


if __name__ == "__main__":
    sys.exit(main())
