"""Desktop cases of what the window itself adds to the web view: outside
addresses handed to the desktop, the program's own script dialogs and the
click that follows one, the lock that keeps a second process off the profile,
and what a download says."""
import json
import os
import signal
import subprocess
import time

from desktop_e2e import (IDB, TITLE, Failure, Session, WebDriver, check, outside_addresses, profile_environment,
                         scratch_folder, wait_for, with_session)
from cases_host import descendants, drive, helper, near, pixel, start_product, stop_all

MAIL = "kontakt@kistenbote.example"
PATH = "return location.pathname"
LINK = """
const [id, href, target] = arguments;
const a = document.createElement('a');
a.id = id; a.href = href; a.textContent = id;
if (target) a.target = target;
a.style = 'position:fixed;top:0;left:0;z-index:99999;display:block;width:200px;height:60px;background:#fff';
document.body.appendChild(a);
"""


def open_route(session, route, ready_css):
    session.open_route(route)
    wait_for(route, lambda: session.script(f"return !!document.querySelector({json.dumps(ready_css)})"))


def case_outside_links_go_to_the_desktop(options):
    """Mail links and web links open in the desktop's programs with their whole
    address; the window stays on its page and opens no window of its own. An
    address of another program's scheme goes nowhere."""
    roots = []

    def handed(expected):
        wait_for(f"{expected} at the desktop's handler", lambda: expected in outside_addresses(roots[0]), timeout=15)

    def body(session):
        open_route(session, "/impressum", f"a[href='mailto:{MAIL}']")
        click_element(options, session, f"a[href='mailto:{MAIL}']")
        handed(f"mailto:{MAIL}")
        time.sleep(0.5)
        check(session.script(PATH) == "/impressum", f"the view left the imprint: {session.url()}")

        # The landing page writes its e-mail with a subject.
        open_route(session, "/", "a[href*='subject=']")
        with_subject = session.script("return document.querySelector(\"a[href*='subject=']\").href")
        check(with_subject.startswith(f"mailto:{MAIL}?subject="), f"landing page link {with_subject}")
        click_element(options, session, "a[href*='subject=']")
        handed(with_subject)
        check(session.script(PATH) == "/", f"the view left the landing page: {session.url()}")

        # A web address in a new window: no popup of the view, the desktop's browser.
        windows = session.handles()
        web = "https://console.kistenbote.example/settings/keys"
        session.script(LINK, "e2e-web", web, "_blank")
        click_element(options, session, "#e2e-web")
        handed(web)
        time.sleep(0.5)
        check(session.handles() == windows, "a window of the view opened for an outside address")
        check(helper(options, "count", TITLE).stdout.strip() == "1", "a second top-level window opened")
        # The same address in the view itself.
        session.script("document.getElementById('e2e-web').remove()")
        session.script(LINK, "e2e-web-here", "https://kistenbote.example/hilfe", "")
        click_element(options, session, "#e2e-web-here")
        handed("https://kistenbote.example/hilfe")
        check(session.script(PATH) == "/", f"the view left the landing page: {session.url()}")

        # Another program's scheme never leaves the window (cases_outside has the
        # rest, and the message for a web address no program takes).
        session.script(LINK, "e2e-nowhere", "kistenbote-nirgends:lager", "")
        click_element(options, session, "#e2e-nowhere")
        time.sleep(1)
        check(helper(options, "count", "Kistenbote").stdout.strip() == "0", "a message for a dropped address")
        check(session.script(PATH) == "/", f"the view left the landing page: {session.url()}")
        check(not any("nirgends" in a for a in outside_addresses(roots[0])), "an unhandled address was handed on")
    with_session(options, body, root_out=roots)


SECTIONS = """
const done = arguments[0], open = indexedDB.open('kistenwart');
open.onsuccess = () => {
  const read = open.result.transaction('sections').objectStore('sections').getAll();
  read.onsuccess = () => { open.result.close(); done(read.result.map(s => s.name)); };
};
"""
RECT = """
const el = typeof arguments[0] === 'string' ? document.evaluate(arguments[0], document, null, 9, null).singleNodeValue : null;
if (!el) return null;
const r = el.getBoundingClientRect();
return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
"""
SETTINGS_LINK = "(//a[normalize-space()='Einstellungen'])[1]"


def xdotool(*args, env=None):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20, env=env)


def program_dialogs(title="Kistenbote"):
    """The visible dialog windows (GTK's type hint, on top of a window of the
    program) with exactly this title, as xprop describes them."""
    found = xdotool("search", "--onlyvisible", "--name", f"^{title}$").stdout.split()
    dialogs = []
    for window in found:
        props = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR"],
                               capture_output=True, text=True, timeout=10).stdout
        if "_NET_WM_WINDOW_TYPE_DIALOG" in props:
            dialogs.append(props)
    return dialogs


def click_at(options, point):
    """A real pointer click at a point of the main window's view (CSS pixels),
    with or without a window manager's frame around it."""
    found = wait_for("the main window", lambda: xdotool("search", "--onlyvisible", "--name",
                                                          f"^{TITLE}$").stdout.split(), timeout=10)
    xdotool("mousemove", "--sync", "--window", found[0], str(point[0]), str(point[1]))
    xdotool("click", "1")


MIDDLE = """
const el = document.querySelector(arguments[0]);
el.scrollIntoView({block: 'center', inline: 'center'});
const r = el.getBoundingClientRect();
return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
"""


def click_element(options, session, css):
    """A real pointer click on an element of the main view: the host lets an
    address leave only for input it sees itself, which WebDriver's clicks are not.
    (No --sync: it waits for a motion that never comes when the pointer is
    already there.)"""
    x, y = session.script(MIDDLE, css)
    found = wait_for("the main window", lambda: xdotool("search", "--onlyvisible", "--name",
                                                          f"^{TITLE}$").stdout.split(), timeout=10)
    xdotool("mousemove", "--window", found[0], str(x), str(y), "click", "1")


def case_script_dialogs_are_the_programs(options):
    """In the product the page's prompt is the program's own dialog, titled
    "Kistenbote", and its answer reaches the page: a section renamed in it
    keeps the new name."""
    with scratch_folder() as root:
        env = profile_environment(root)
        where = {}

        # The test flavour (WebDriver) finds where the buttons are; the product
        # opens the same window at the same place.
        def measure(session, driver):
            session.load_demo_data()
            where["settings"] = session.script(RECT, SETTINGS_LINK)
            open_route(session, "/einstellungen", "button[aria-label='Umbenennen']")
            where["rename"] = session.script(RECT, "(//button[@aria-label='Umbenennen'])[1]")
            where["names"] = session.async_script(SECTIONS)
            session.script("location.href = '/dashboard'")
            wait_for("the dashboard", lambda: session.script(PATH) == "/dashboard")
            session.close_window()
        drive(options, env, measure)
        check(where.get("settings") and where.get("rename"), f"buttons not found: {where}")

        program = start_product(options, env)
        try:
            check(helper(options, "describe", TITLE, "30").returncode == 0, "the product window did not open")
            time.sleep(3)  # the dashboard paints
            click_at(options, where["settings"])
            time.sleep(3)
            click_at(options, where["rename"])
            wait_for("a dialog titled 'Kistenbote' for the page's prompt", program_dialogs, timeout=15)
            # The entry holds the old name, selected: typing replaces it.
            xdotool("key", "--clearmodifiers", "ctrl+a")
            xdotool("type", "--delay", "30", "Umbenannt im Dialog")
            xdotool("key", "Return")
            wait_for("the dialog to close", lambda: helper(options, "count", "Kistenbote").stdout.strip() == "0",
                     timeout=15)
            time.sleep(1)
        finally:
            codes = stop_all([program], options)
        check(codes == [0], f"product exit codes {codes}")

        def read(session, driver):
            names = session.async_script(SECTIONS)
            check("Umbenannt im Dialog" in names, f"the prompt's answer did not reach the page: {names}")
            check(len(names) == len(where["names"]), f"sections before {where['names']}, after {names}")
        drive(options, env, read)


def case_second_start_without_bus(options):
    """Without a session bus a second start finds the profile held: it says
    "Kistenbote läuft bereits." and ends with 0, opens no web view, and the
    first window's data stays as it was. A start killed outright leaves no
    hold behind."""
    token = "vom-ersten-fenster"
    with scratch_folder() as root:
        env = profile_environment(root)

        def second_start(session, driver):
            reply = session.async_script(IDB, "write", token)
            check("error" not in reply, f"write: {reply}")
            session.script("localStorage.setItem('kistenwart.inventur', arguments[0])", token)
            second = start_product(options, env)
            try:
                check(helper(options, "describe", "Kistenbote", "20").returncode == 0,
                      "no message from the second start")
                check(helper(options, "count", TITLE).stdout.strip() == "1", "the second start opened a window")
                check(second.poll() is None, "the second start did not wait for its message")
                helpers = [p for p in descendants(second.pid)]
                check(not helpers, f"the second start runs web processes: {helpers}")
                helper(options, "close", "Kistenbote", "5")
                code = second.wait(20)
                output = second.stdout.read().decode(errors="replace")
                check(code == 0, f"the second start ended with {code}: {output}")
            finally:
                if second.poll() is None:
                    second.kill()
                    second.wait()
            check(session.async_script(IDB, "read", token).get("value") == token, "the first window's data changed")
            check(session.script("return localStorage.getItem('kistenwart.inventur')") == token,
                  "the first window's storage changed")
            session.close_window()
        drive(options, env, second_start)

        # A start killed outright: the next one opens its window.
        killed = start_product(options, env)
        check(helper(options, "describe", TITLE, "30").returncode == 0, "the product window did not open")
        for pid in descendants(killed.pid):
            os.kill(pid, signal.SIGKILL)
        killed.kill()
        killed.wait()
        wait_for("the killed window to go", lambda: helper(options, "count", TITLE).stdout.strip() == "0")
        after = start_product(options, env)
        try:
            check(helper(options, "describe", TITLE, "30").returncode == 0, "no window after a killed start")
            check(helper(options, "count", "Kistenbote").stdout.strip() == "0", "the killed start still blocks")
        finally:
            codes = stop_all([after], options)
        check(codes == [0], f"exit codes {codes}")

        def read(session, driver):
            check(session.async_script(IDB, "read", token).get("value") == token, "data lost")
        drive(options, env, read)


def logged_session(options, root):
    """The test flavour behind a wrapper that keeps its log in root/program.log."""
    log = root / "program.log"
    wrapper = root / "program.sh"
    wrapper.write_text(f'#!/bin/sh\nexec "{options.automation}" "$@" 2>>"{log}"\n')
    wrapper.chmod(0o755)
    return str(wrapper), log


FAILED_RED = (0xf8, 0x71, 0x71)  # the page's --color-bad


def bar_colour(options):
    """The colour at the top left of the main window, where the download bar
    shows above the page."""
    described = helper(options, "describe", TITLE, "10")
    check(described.returncode == 0, f"no main window: {described.stderr}")
    window = json.loads(described.stdout)
    read = helper(options, "pixel", f"{window['x'] + 4},{window['y'] + 4}")
    return tuple(int(v) for v in read.stdout.split())


def case_download_says_where_it_went(options):
    """A saved backup is named with its folder above the page; a download
    folder that cannot be made says why the file was not saved."""
    with scratch_folder() as root:
        env = profile_environment(root)
        binary, log = logged_session(options, root)
        folder = root / "Heruntergeladen"
        driver = WebDriver(options.webdriver, env)
        try:
            session = Session(driver, binary)
            try:
                session.wait_loaded()
                page = bar_colour(options)
                session.load_demo_data()  # a backup with something in it
                backup = "//button[contains(normalize-space(), 'Sicherung (JSON)')]"
                session.script("location.href = '/einstellungen'")
                try:
                    wait_for("the settings page", lambda: session.find_xpath(backup, required=False))
                except Exception as e:
                    raise Failure(f"{e}; at {session.url()}: {session.script('return document.body.innerText')[:300]!r}")
                session.find_xpath(backup, click=True)
                saved = wait_for("the backup file", lambda: [p for p in folder.glob("*.json")] if folder.is_dir()
                                 else None, timeout=20)
                path = str(saved[0])
                wait_for("the report of the saved file",
                         lambda: f"download saved: {path}" in log.read_text(errors="replace"), timeout=15)
                info = wait_for("the bar above the page", lambda: (lambda c: c if not near(c, page) else None)(
                    bar_colour(options)))

                # A file where the download folder should be: nothing is saved, the bar says why.
                for p in folder.iterdir():
                    p.unlink()
                folder.rmdir()
                folder.write_text("kein Ordner")
                session.find_xpath(backup, click=True)
                wait_for("the report of the failure",
                         lambda: f"wurde nicht gespeichert: Der Download-Ordner {folder} fehlt"
                         in log.read_text(errors="replace"), timeout=15)
                error = wait_for("the bar to turn red", lambda: (lambda c: c if near(c, FAILED_RED, 8) else None)(
                    bar_colour(options)))
                check(folder.read_text() == "kein Ordner", "the file in the folder's place changed")
            finally:
                session.end()
        finally:
            driver.close()


ARTICLES = """
const done = arguments[0], open = indexedDB.open('kistenwart');
open.onsuccess = () => {
  const read = open.result.transaction('articles').objectStore('articles').count();
  read.onsuccess = () => { open.result.close(); done(read.result); };
};
"""
CRITICAL_CHIP = "//button[normalize-space()='Nur kritische']"


def settled_change(options, spot, before):
    """The colour at spot once it differs from before and has stopped moving
    (the chip fades between its states)."""
    first = pixel(options, *spot)
    time.sleep(0.2)
    second = pixel(options, *spot)
    return second if near(first, second, 0) and not near(second, before, 2) else None


def case_click_after_escape_counts(options):
    """In the product, Esc on the delete question answers "Abbrechen" (the
    article stays), and the very next real click on "Nur kritische" toggles it,
    round after round."""
    with scratch_folder() as root:
        env = profile_environment(root)
        where = {}

        def measure(session, driver):
            session.load_demo_data()
            session.script("location.href = '/artikel'")
            wait_for("the articles page", lambda: session.find_xpath(CRITICAL_CHIP, required=False))
            time.sleep(1)
            where["delete"] = session.script(RECT, "(//button[@aria-label='Löschen'])[1]")
            where["chip"] = session.script(RECT, CRITICAL_CHIP)
            where["articles"] = session.script(RECT, "(//a[normalize-space()='Artikel'])[1]")
            where["count"] = session.async_script(ARTICLES)
            session.script("location.href = '/dashboard'")
            wait_for("the dashboard", lambda: session.script(PATH) == "/dashboard")
            session.close_window()
        drive(options, env, measure)
        check(all(where.get(k) for k in ("delete", "chip", "articles")), f"buttons not found: {where}")

        program = start_product(options, env)
        try:
            check(helper(options, "describe", TITLE, "30").returncode == 0, "the product window did not open")
            time.sleep(3)
            click_at(options, where["articles"])
            time.sleep(2)
            window = json.loads(helper(options, "describe", TITLE, "10").stdout)
            # A point inside the chip left of its label: its background says whether it is on.
            spot = (window["x"] + where["chip"][0] - 30, window["y"] + where["chip"][1])
            seen = [pixel(options, *spot)]
            for round_ in range(3):
                click_at(options, where["delete"])
                wait_for("the delete question", program_dialogs, timeout=15)
                xdotool("key", "Escape")
                wait_for("the question to close", lambda: not program_dialogs(), timeout=10)
                click_at(options, where["chip"])
                seen.append(wait_for(f"round {round_}: the chip to toggle on the first click",
                                     lambda: settled_change(options, spot, seen[-1]), timeout=5))
            check(near(seen[0], seen[2], 2) and near(seen[1], seen[3], 2), f"chip colours {seen}")
        finally:
            codes = stop_all([program], options)
        check(codes == [0], f"product exit codes {codes}")

        def read(session, driver):
            count = session.async_script(ARTICLES)
            check(count == where["count"], f"articles before {where['count']}, after Esc {count}")
        drive(options, env, read)
