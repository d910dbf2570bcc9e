#!/usr/bin/env python3
"""Desktop end-to-end tests of the real program under X.

Each case starts the program with a throw-away profile (XDG_DATA_HOME and
XDG_CACHE_HOME in a temporary folder, so the user's profile is never touched).
WebDriver cases drive the automation flavour through WebKitWebDriver; the
close case runs the product itself and closes its window like a window manager.

    desktop_e2e.py CASE --product BIN --automation BIN --close-window BIN --webdriver BIN --export DIR
"""
import argparse
import importlib
import json
import os
import contextlib
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
from pathlib import Path

TITLE = "Kistenbote \u2013 Lager & Inventur"
IDENTIFIER = "de.quendelhof.kistenwart"
START_URL = "kistenwart://localhost/dashboard.html"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=30.0, interval=0.2):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = probe()
        if last:
            return last
        time.sleep(interval)
    raise Failure(f"timed out waiting for {what} (last: {last!r})")


@contextlib.contextmanager
def scratch_folder():
    """A temporary profile home. The web view's helper processes may still be
    writing caches for a moment after the program ended, so removal retries."""
    root = Path(tempfile.mkdtemp(prefix="kistenbote-e2e-"))
    try:
        yield root
    finally:
        for _ in range(50):
            shutil.rmtree(root, ignore_errors=True)
            if not root.exists():
                break
            time.sleep(0.1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def profile_environment(root):
    env = dict(os.environ)
    env.update(HOME=str(root), XDG_DATA_HOME=str(root / "data"), XDG_CACHE_HOME=str(root / "cache"),
               XDG_CONFIG_HOME=str(root / "config"), NO_AT_BRIDGE="1")
    # The program is one instance per session bus: a case gets its own bus or none.
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    # The user's download folder, as a desktop session names it.
    (root / "config").mkdir(exist_ok=True)
    (root / "config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Heruntergeladen"\n')
    register_outside_handler(root)
    return env


OUTSIDE_SCHEMES = ("mailto", "http", "https")


def register_outside_handler(root):
    """The desktop's handler for mail and web addresses is a script of the case's
    own that writes each address it gets into root/outside.txt, so no case ever
    reaches a real mail program, browser or the internet."""
    script = root / "outside-handler.sh"
    script.write_text(f'#!/bin/sh\nprintf \'%s\\n\' "$1" >>"{root}/outside.txt"\n')
    script.chmod(0o755)
    applications = root / "data" / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    types = "".join(f"x-scheme-handler/{s};" for s in OUTSIDE_SCHEMES)
    (applications / "kistenbote-e2e-outside.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=E2E outside handler\n"
        f"Exec={script} %u\nMimeType={types}\nNoDisplay=true\n")
    (root / "config" / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=kistenbote-e2e-outside.desktop\n"
                                             for s in OUTSIDE_SCHEMES))


def outside_addresses(root):
    """The addresses the program handed to the desktop so far."""
    path = root / "outside.txt"
    return path.read_text().splitlines() if path.exists() else []


class WebDriver:
    """The few WebDriver commands the cases need, over plain HTTP."""

    def __init__(self, binary, env):
        self.port = free_port()
        self.process = subprocess.Popen([binary, f"--port={self.port}"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("WebKitWebDriver", lambda: self._ready(), timeout=15)

    def _ready(self):
        try:
            return self.call("GET", "/status")["value"]["ready"]
        except (OSError, urllib.error.URLError):
            return False

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.load(response)
        except urllib.error.HTTPError as error:
            raise Failure(f"{method} {path}: {error.code} {error.read().decode(errors='replace')}")

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Session:
    def __init__(self, driver, binary, args=()):
        self.driver = driver
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": list(args)}}}}
        self.id = driver.call("POST", "/session", capabilities)["value"]["sessionId"]

    def url(self):
        return self.driver.call("GET", f"/session/{self.id}/url")["value"]

    def script(self, source, *args):
        return self.driver.call("POST", f"/session/{self.id}/execute/sync", {"script": source, "args": list(args)})["value"]

    def async_script(self, source, *args):
        return self.driver.call("POST", f"/session/{self.id}/execute/async", {"script": source, "args": list(args)})["value"]

    def wait_loaded(self):
        wait_for("the start document", lambda: self.url() == START_URL and
                 self.script("return document.readyState") == "complete")

    def open_route(self, path):
        """A full load of `path`, waited for past the old document: a probe made
        right after setting the address can still see the page being left."""
        self.script("window.__kbLeaving = true; location.href = arguments[0]", path)

        def arrived():
            try:
                return self.script("return !window.__kbLeaving && document.readyState === 'complete'")
            except Failure:
                return False
        wait_for(f"{path} to load", arrived)

    def click(self, css):
        element = self.driver.call("POST", f"/session/{self.id}/element", {"using": "css selector", "value": css})
        element_id = next(iter(element["value"].values()))
        self.driver.call("POST", f"/session/{self.id}/element/{element_id}/click", {})

    def find_css(self, css, required=True):
        return self._find("css selector", css, required)

    def find_xpath(self, xpath, click=False, required=True):
        element = self._find("xpath", xpath, required)
        if click and element:
            self.driver.call("POST", f"/session/{self.id}/element/{element}/click", {})
        return element

    def _find(self, using, value, required):
        try:
            found = self.driver.call("POST", f"/session/{self.id}/element", {"using": using, "value": value})
        except Failure:
            if required:
                raise
            return None
        return next(iter(found["value"].values()))

    def send_keys(self, element, text):
        self.driver.call("POST", f"/session/{self.id}/element/{element}/value", {"text": text})

    def handles(self):
        return self.driver.call("GET", f"/session/{self.id}/window/handles")["value"]

    def switch_to(self, handle):
        self.driver.call("POST", f"/session/{self.id}/window", {"handle": handle})

    def close_window(self):
        self.driver.call("DELETE", f"/session/{self.id}/window")

    def load_demo_data(self):
        """Demo data from the dashboard's welcome card, as a new user loads it."""
        welcome = "//button[normalize-space()='Beispieldaten laden']"
        wait_for("the welcome card", lambda: self.find_xpath(welcome, required=False))
        self.find_xpath(welcome, click=True)
        wait_for("the demo figures", lambda: "4.111,00\u00a0€" in self.script("return document.body.innerText"))

    def alert_text(self):
        """The text of the open alert, confirm or prompt dialog; None when none is open."""
        try:
            return self.driver.call("GET", f"/session/{self.id}/alert/text")["value"]
        except Failure:
            return None

    def answer_alert(self, accept):
        self.driver.call("POST", f"/session/{self.id}/alert/{'accept' if accept else 'dismiss'}", {})

    def end(self):
        try:
            self.driver.call("DELETE", f"/session/{self.id}")
        except Failure:
            pass  # the program has already ended with its window


FETCH = """
const [path, done] = arguments;
fetch(path).then(async r => done({status: r.status, type: r.headers.get('content-type'),
                                  origin: r.headers.get('access-control-allow-origin'), body: await r.text()}),
                 e => done({error: String(e)}));
"""

IDB = """
const [mode, value, done] = arguments;
const open = indexedDB.open('desktop-e2e', 1);
open.onupgradeneeded = () => open.result.createObjectStore('kv');
open.onerror = () => done({error: String(open.error)});
open.onsuccess = () => {
  const tx = open.result.transaction('kv', mode === 'write' ? 'readwrite' : 'readonly');
  const store = tx.objectStore('kv');
  const read = mode === 'write' ? store.put(value, 'k') : store.get('k');
  tx.oncomplete = () => done({value: read.result});
  tx.onerror = () => done({error: String(tx.error)});
};
"""


def with_session(options, body, args=(), root_out=None):
    with scratch_folder() as root:
        if root_out is not None:
            root_out.append(root)
        driver = WebDriver(options.webdriver, profile_environment(root))
        try:
            session = Session(driver, options.automation, args)
            try:
                session.wait_loaded()
                body(session)
            finally:
                session.end()
        finally:
            driver.close()


def case_start_document(options):
    def body(session):
        check(session.url() == START_URL, f"start URL is {session.url()}")
        check("<html" in session.script("return document.documentElement.outerHTML").lower(), "no document")
        # The document's title never reaches the window title.
        session.script("document.title = 'Ein anderer Titel'")
        time.sleep(0.5)
        described = subprocess.run([options.close_window, "describe", TITLE, "5"], capture_output=True, text=True)
        check(described.returncode == 0, f"no window titled {TITLE!r} after the document title changed")
        window = json.loads(described.stdout)
        check((window["width"], window["height"]) == (1280, 820), f"window size {window}")
        check((window["minWidth"], window["minHeight"]) == (900, 600), f"minimum size {window}")
        check(window["x"] == (window["screenWidth"] - 1280) // 2 and window["y"] == (window["screenHeight"] - 820) // 2,
              f"window not centred: {window}")
        check(window["iconWidth"] == 32, f"window icon {window}")
    # Arguments change nothing: the window still opens at the start document.
    with_session(options, body, args=["--help", "kistenwart://localhost/nix", "http://localhost:3010/"])


def case_secure_context(options):
    def body(session):
        secure, origin, bridge = session.script(
            "return [window.isSecureContext, location.origin,"
            " typeof window.webkit !== 'undefined' && !!window.webkit.messageHandlers"
            " && Object.keys(window.webkit.messageHandlers).length > 0]")
        check(secure is True, "the page is not a secure context")
        check(origin == "kistenwart://localhost", f"origin is {origin}")
        check(bridge is False, "the page sees a native message handler")
    with_session(options, body)


def case_route_payload(options):
    expected = (Path(options.export) / "dashboard.txt").read_text(encoding="utf-8")

    def body(session):
        reply = session.async_script(FETCH, "/dashboard.txt?_rsc=abcdefghijklmnop")
        check(reply.get("status") == 200, f"payload reply {reply}")
        check((reply.get("type") or "").startswith("text/plain"), f"payload type {reply.get('type')}")
        check(reply.get("origin") == "kistenwart://localhost", f"origin header {reply.get('origin')}")
        check(reply.get("body") == expected, "payload body differs from the export's dashboard.txt")
    with_session(options, body)


def case_not_found(options):
    expected = (Path(options.export) / "404.html").read_text(encoding="utf-8")

    def body(session):
        for path in ("/nix", "/Dashboard.html", "/api/ai"):
            reply = session.async_script(FETCH, path)
            check(reply.get("status") == 404, f"{path}: {reply.get('status')} {reply.get('error')}")
            check(reply.get("type") == "text/html", f"{path}: type {reply.get('type')}")
            check(reply.get("body") == expected, f"{path}: body is not the not-found document")
    with_session(options, body)


def across_restart(options, rounds):
    """Runs each round in a fresh start of the program on one throw-away profile;
    each round ends by closing the window, as the user does."""
    with scratch_folder() as root:
        env = profile_environment(root)
        for round_ in rounds:
            driver = WebDriver(options.webdriver, env)
            try:
                session = Session(driver, options.automation)
                session.wait_loaded()
                round_(session, root)
                session.close_window()
                session.end()
            finally:
                driver.close()


def case_indexeddb_persists(options):
    token = secrets.token_hex(8)

    def write(session, root):
        reply = session.async_script(IDB, "write", token)
        check("error" not in reply, f"write: {reply}")

    def read(session, root):
        profile = root / "data" / IDENTIFIER
        check((profile / "databases" / "indexeddb").is_dir(), f"no IndexedDB under {profile}")
        reply = session.async_script(IDB, "read", token)
        check("error" not in reply, f"read: {reply}")
        check(reply.get("value") == token, f"IndexedDB value after restart: {reply.get('value')!r}")

    across_restart(options, (write, read))


# A page left by a full load while its transaction still runs. A page the view
# keeps for going back holds that transaction open while it waits there, and
# every later read-write transaction on the same store waits for it: seen as a
# stocktake finish that never ended when the dashboard was left while reading.
LEAVE_BUSY = """
const open = indexedDB.open('desktop-e2e', 1);
open.onupgradeneeded = () => open.result.createObjectStore('kv');
open.onsuccess = () => {
  const store = open.result.transaction('kv').objectStore('kv');
  const again = () => { store.count().onsuccess = again; };
  again();
  location.href = '/inventur';
};
"""
WRITE_SOON = """
const done = arguments[0];
setTimeout(() => done({error: 'no answer in 10 s'}), 10000);
const open = indexedDB.open('desktop-e2e', 1);
open.onerror = () => done({error: String(open.error)});
open.onsuccess = () => {
  const tx = open.result.transaction('kv', 'readwrite');
  tx.objectStore('kv').put('after', 'k');
  tx.oncomplete = () => done({written: true});
  tx.onerror = () => done({error: String(tx.error)});
};
"""


def case_left_page_holds_no_transaction(options):
    def body(session):
        session.script(LEAVE_BUSY)
        wait_for("the next page", lambda: session.url().endswith("/inventur") and
                 session.script("return document.readyState") == "complete")
        reply = session.async_script(WRITE_SOON)
        check(reply == {"written": True}, f"a write after leaving a busy page: {reply}")
    with_session(options, body)


def case_demo_booking_persists(options):
    """The main road inside the real window: demo data from the welcome card,
    a withdrawal typed into the article search, and both still there after a restart."""
    rows = "return (document.querySelector('tbody')||{}).innerText || ''"
    booked = ("const row=[...document.querySelectorAll('tbody tr')].find(r=>r.innerText.includes('R-1001'));"
              "return !!row && /\\b0 m\\b/.test(row.innerText) && !document.querySelector('#buchung-menge')")

    def open_articles(session):
        session.script("location.href = '/artikel'")
        wait_for("the article list", lambda: "R-1001" in session.script(rows))

    def book(session, root):
        session.load_demo_data()
        open_articles(session)
        session.send_keys(session.find_css("input[placeholder^='Suchen oder Barcode']"), "r-1001\ue007")
        quantity = wait_for("the withdrawal dialog", lambda: session.find_css("#buchung-menge", required=False))
        session.send_keys(quantity, "100")
        session.find_xpath("//button[@type='submit' and normalize-space()='Buchen']", click=True)
        wait_for("R-1001 booked down to 0", lambda: session.script(booked))

    def reopen(session, root):
        open_articles(session)
        wait_for("R-1001 still at 0 after the restart", lambda: session.script(booked))

    across_restart(options, (book, reopen))


def case_close_exits_zero(options):
    with scratch_folder() as root:
        program = subprocess.Popen([options.product], env=profile_environment(root),
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            described = subprocess.run([options.close_window, "describe", TITLE, "30"], capture_output=True, text=True)
            check(described.returncode == 0, f"the window did not open: {described.stderr}")
            time.sleep(1)  # let the page load, so closing meets a running web view
            check(program.poll() is None, "the program ended before its window was closed")
            subprocess.run([options.close_window, "close", TITLE, "5"], check=True)
            code = program.wait(20)
            output = program.stdout.read().decode(errors="replace")
            check(code == 0, f"exit code {code} after closing the window; output:\n{output}")
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()


ADD_BUTTON = """
const [id, onclick] = arguments;
const button = document.createElement('button');
button.id = id;
button.textContent = id;
button.style = 'position:fixed;top:0;left:0;z-index:99999;width:200px;height:60px';
button.onclick = new Function(onclick);
document.body.appendChild(button);
"""


def case_popup_window(options):
    """The print documents' way: a blank window of the same origin, written into."""
    def body(session):
        main = session.handles()
        session.script(ADD_BUTTON, "e2e-popup",
                       "window.__popup = window.open('', '', 'width=480,height=360');"
                       "window.__popup.document.write('<!doctype html><title>Druck</title><p id=x>Bestellung</p>');"
                       "window.__popup.document.close();")
        session.click("#e2e-popup")
        handles = wait_for("the popup window", lambda: [h for h in session.handles() if h not in main], timeout=15)
        check(session.script("return window.__popup.origin") == "kistenwart://localhost", "popup has another origin")
        session.switch_to(handles[0])
        text, size = session.script("return [document.getElementById('x').textContent,"
                                    " [window.innerWidth, window.innerHeight]]")
        check(text == "Bestellung", f"popup document: {text!r}")
        check(size == [480, 360], f"popup size {size}")
        session.script("window.close()")
        wait_for("the popup to close", lambda: session.handles() == main, timeout=15)
    with_session(options, body)


def case_download_never_overwrites(options):
    roots = []

    def body(session):
        session.script(ADD_BUTTON, "e2e-download",
                       "const a = document.createElement('a');"
                       "a.href = URL.createObjectURL(new Blob(['Artikelnummer;Name\\r\\nA-1;Schraube'],"
                       " {type: 'text/csv'}));"
                       "a.download = 'bestand.csv'; document.body.appendChild(a); a.click(); a.remove();")
        folder = roots[0] / "Heruntergeladen"
        for expected in ("bestand.csv", "bestand (1).csv"):
            session.click("#e2e-download")
            wait_for(expected, lambda: (folder / expected).is_file() and (folder / expected).stat().st_size > 0,
                     timeout=15)
        check(sorted(p.name for p in folder.iterdir()) == ["bestand (1).csv", "bestand.csv"],
              f"download folder holds {sorted(p.name for p in folder.iterdir())}")
        check((folder / "bestand.csv").read_bytes() == b"Artikelnummer;Name\r\nA-1;Schraube", "download content")
    with_session(options, body, root_out=roots)


def collect_cases():
    """The cases of this file and of every cases_*.py beside it (which import
    their helpers from this module)."""
    sys.modules.setdefault("desktop_e2e", sys.modules[__name__])
    found = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}
    for path in sorted(Path(__file__).parent.glob("cases_*.py")):
        module = importlib.import_module(path.stem)
        found.update({name[len("case_"):]: fn for name, fn in vars(module).items() if name.startswith("case_")})
    return found


CASES = collect_cases()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    for flag in ("--product", "--automation", "--close-window", "--webdriver", "--export"):
        parser.add_argument(flag, required=True)
    options = parser.parse_args()
    try:
        CASES[options.case](options)
    except Failure as failure:
        print(f"FAIL {options.case}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {options.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
