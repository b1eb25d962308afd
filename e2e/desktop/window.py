"""The page in the desktop window as the flows drive it: waiting look-ups of
what a person reads on screen, real clicks and typing through WebKitWebDriver,
checks that end the run at the first failure, and screenshots of the window."""

import subprocess
import time

import webdriver
import x11
from smoke import TITLE

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
WAIT = 15.0


class FlowFailed(Exception):
    pass


def check(condition, what):
    """Each step needs the one before it, so the first failure ends the run."""
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        raise FlowFailed(what)


def wait_until(predicate, what, timeout=WAIT):
    """The predicate's first true value; a failed check once the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            check(False, what() if callable(what) else what)
        time.sleep(0.05)


# Finds elements the way a person reads the screen: a control by its label,
# a button, link or tab by its visible name, only among what is shown.
FIND = """
const [kind, text, scope] = arguments;
// A scope named by selector is looked up afresh: screens draw their own frame.
const root = (typeof scope === 'string' ? document.querySelector(scope) : scope) || document;
const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
const squash = (s) => (s || '').replace(/\\s+/g, ' ').trim();
const nameOf = (el) => {
  if (el.getAttribute('aria-label')) return squash(el.getAttribute('aria-label'));
  const ids = el.getAttribute('aria-labelledby');
  if (ids) return squash(ids.split(' ').map((id) => document.getElementById(id)?.textContent).join(' '));
  return squash(el.textContent);
};
const roles = {
  button: 'button, [role=button]',
  link: 'a[href], [role=link]',
  tab: '[role=tab]',
  dialog: '[role=dialog]',
  region: 'section[aria-label], [role=region]',
};
if (kind === 'label') {
  for (const el of root.querySelectorAll('input, select, textarea')) {
    if (shown(el) && el.getAttribute('aria-label') === text) return el;
  }
  for (const label of root.querySelectorAll('label')) {
    if (squash(label.textContent) !== text || !label.control) continue;
    // A box styled away is ticked through its caption, as a person does.
    return shown(label.control) ? label.control : label;
  }
  return null;
}
return [...root.querySelectorAll(roles[kind])].find((el) => shown(el) && nameOf(el) === text) || null;
"""


CENTRE = "const r = arguments[0].getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]"


class Window:
    """The page in the desktop window, with waiting look-ups and real input."""

    def __init__(self, session):
        self.session = session

    def js(self, script, *args):
        return self.session.execute(script, *args)

    def wait(self, predicate, what, timeout=WAIT):
        return wait_until(predicate, what, timeout)

    def find(self, kind, text, within=None):
        return self.js(FIND, kind, text, within)

    def get(self, kind, text, within=None, timeout=WAIT):
        return self.wait(lambda: self.find(kind, text, within), f"the {kind} {text!r} is shown", timeout)

    def _element(self, ref, tail, body):
        return self.session.driver.request("POST", self.session._path(f"/element/{ref[ELEMENT]}{tail}"), body)

    def click(self, ref):
        # A toast or a closing dialog may lie over the target for a moment.
        deadline = time.monotonic() + 5
        while True:
            try:
                return self._element(ref, "/click", {})
            except webdriver.WebDriverError as error:
                if "intercepted" not in str(error) and "not interactable" not in str(error):
                    raise
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def type(self, ref, text):
        """Replaces what the field holds: to its end, erase, then type.
        (WebKitWebDriver drops a Control+A chord sent to an element.)"""
        self.click(ref)
        held = len(self.js("return arguments[0].value", ref) or "")
        self._element(ref, "/value", {"text": "\uE010" + "\uE003" * held + text})
        value = self.js("return arguments[0].value", ref)
        check(value == text, f"the field now holds {text!r} (got {value!r})")

    def centre(self, kind, text, within=None):
        """The element's centre in the page; looked up again if it was drawn anew meanwhile."""
        def measure():
            try:
                found = self.find(kind, text, within)
                return self.js(CENTRE, found) if found else None
            except webdriver.WebDriverError as error:
                if "stale" not in str(error):
                    raise
                return None
        return self.wait(measure, f"the {kind} {text!r} is shown")

    def press(self, kind, text, within=None):
        # A screen that draws anew between the look-up and the click leaves the
        # reference stale; a person would simply click the new element.
        deadline = time.monotonic() + 5
        while True:
            try:
                return self.click(self.get(kind, text, within))
            except webdriver.WebDriverError as error:
                if "stale" not in str(error) or time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def fill(self, label, text, within=None):
        self.type(self.get("label", label, within), text)

    def text(self, selector):
        return self.js("const el = document.querySelector(arguments[0]);"
                       "return el ? el.textContent.replace(/\\s+/g, ' ').trim() : null", selector)

    def see_text(self, selector, expected, timeout=WAIT):
        self.wait(lambda: self.text(selector) == expected,
                  lambda: f"{selector} shows {expected!r} (shows {self.text(selector)!r})", timeout)
        print(f"ok   {selector} shows {expected!r}", flush=True)

    def route(self):
        return self.js("return location.hash.replace(/^#/, '') || '/'")

    def toast(self, text):
        self.wait(lambda: self.js("return [...document.querySelectorAll('.toast')]"
                                  ".some((t) => t.textContent.trim() === arguments[0])", text),
                  f"the toast {text!r} shows")
        print(f"ok   the toast {text!r} shows", flush=True)

    def painted(self):
        """Two animation frames, then a moment for Xvfb to take the pixels."""
        self.session.execute_async("const done = arguments[arguments.length - 1];"
                                   "requestAnimationFrame(() => requestAnimationFrame(() => done(null)));")
        time.sleep(0.4)


# Reads through the page's own command channel, as the interface itself does.
STORED = """
const done = arguments[arguments.length - 1];
window.__HOST_INTERNALS__.invoke('plugin:sql|select', { db: 'sqlite:invoice-generator.db', query: arguments[0], values: [] })
  .then((rows) => done({ ok: rows }), (error) => done({ error: String(error) }));
"""


def window_screenshot(path):
    """The main window alone (GTK also makes a tiny leader window with the same title)."""
    path.parent.mkdir(parents=True, exist_ok=True)
    found = x11.find_window(TITLE)
    # The web view paints through its own surface, which a grab of the window
    # alone misses: grab the screen and cut the window out.
    crop = ["-crop", f"{found[1]}x{found[2]}+{found[3]}+{found[4]}", "+repage"] if found and found[1] >= 980 else []
    result = subprocess.run(["import", "-window", "root", *crop, str(path)], capture_output=True)
    if result.returncode == 0:
        print(f"screenshot: {path}", flush=True)
    else:
        print(f"screenshot failed: {result.stderr.decode(errors='replace').strip()}", flush=True)
