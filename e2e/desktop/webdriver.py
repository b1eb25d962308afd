"""A minimal W3C WebDriver client over HTTP (standard library only), enough
to drive the desktop window through WebKitWebDriver."""

import json
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    pass


class Driver:
    """Runs WebKitWebDriver on a free port for the life of the object."""

    def __init__(self, executable="WebKitWebDriver", env=None, cwd=None):
        self.port = free_port()
        self.process = subprocess.Popen(
            [executable, f"--port={self.port}"],
            env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.monotonic() + 20
        while True:
            try:
                self.request("GET", "/status")
                return
            except (urllib.error.URLError, ConnectionError):
                if time.monotonic() > deadline:
                    raise WebDriverError("WebKitWebDriver did not start")
                time.sleep(0.1)

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as response:
                return json.loads(response.read() or b"null").get("value")
        except urllib.error.HTTPError as error:
            raise WebDriverError(f"{method} {path}: {error.code} {error.read().decode(errors='replace')}")

    def new_session(self, binary, args=()):
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": list(args)}}}}
        value = self.request("POST", "/session", caps, timeout=120)
        return Session(self, value["sessionId"])

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Session:
    def __init__(self, driver, session_id):
        self.driver = driver
        self.id = session_id

    def _path(self, tail):
        return f"/session/{self.id}{tail}"

    def execute(self, script, *args):
        return self.driver.request("POST", self._path("/execute/sync"), {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """`script` ends by calling arguments[arguments.length - 1](result)."""
        return self.driver.request("POST", self._path("/execute/async"), {"script": script, "args": list(args)})

    def navigate(self, url):
        self.driver.request("POST", self._path("/url"), {"url": url})

    def url(self):
        return self.driver.request("GET", self._path("/url"))

    def timeouts(self, script_ms):
        self.driver.request("POST", self._path("/timeouts"), {"script": script_ms})

    def close_window(self):
        return self.driver.request("DELETE", self._path("/window"))

    def delete(self):
        try:
            self.driver.request("DELETE", self._path(""))
        except WebDriverError:
            pass
