"""Desktop cases on a small screen of their own (1024 x 768, no window manager):
the windows open inside it, a print window takes the keyboard, closes with
Ctrl+W and leaves the main window's navigation uncovered, and the keyboard goes
back from print window to print window."""
import contextlib
import json
import subprocess
import tempfile
import time

from desktop_e2e import TITLE, Session, WebDriver, check, profile_environment, scratch_folder, wait_for
from cases_host import start_product

SMALL = (1024, 768)


@contextlib.contextmanager
def own_display(width, height):
    """A private Xvfb of the given size; yields its DISPLAY value."""
    with tempfile.TemporaryFile() as number:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(number.fileno()), "-screen", "0", f"{width}x{height}x24",
                                 "-nolisten", "tcp"], pass_fds=(number.fileno(),), stderr=subprocess.DEVNULL)
        try:
            def read():
                number.seek(0)
                return number.read().decode().strip()
            display = wait_for("Xvfb's display number", lambda: read() or (xvfb.poll() is not None and "gone"),
                               timeout=10)
            check(display != "gone", "Xvfb did not start")
            yield f":{display}"
        finally:
            xvfb.terminate()
            xvfb.wait()


def on(env, command, *args, timeout=30):
    return subprocess.run([command, *args], capture_output=True, text=True, timeout=timeout, env=env)


def describe(options, env, title):
    described = on(env, options.close_window, "describe", title, "20")
    check(described.returncode == 0, f"no window titled {title!r}: {described.stderr}")
    return json.loads(described.stdout)


def inside(window, screen):
    return (window["x"] >= 0 and window["y"] >= 0 and window["x"] + window["width"] <= screen[0]
            and window["y"] + window["height"] <= screen[1])


def visible_windows(env):
    return set(on(env, "xdotool", "search", "--onlyvisible", "--name", ".").stdout.split())


def close_main(options, env, program):
    """Closes the main window on env's display the way a user does; returns the
    program's exit code."""
    for _ in range(10):
        if on(env, options.close_window, "count", TITLE).stdout.strip() in ("", "0"):
            break
        on(env, options.close_window, "close", TITLE, "2")
        time.sleep(0.5)
    try:
        return program.wait(20)
    except subprocess.TimeoutExpired:
        program.kill()
        return program.wait()


def case_window_fits_a_small_screen(options):
    """On 1024 x 768 without a window manager the main window opens inside the
    screen, at its full size, and keeps its smallest size of 900 x 600."""
    with scratch_folder() as root, own_display(*SMALL) as display:
        env = profile_environment(root)
        env["DISPLAY"] = display
        program = start_product(options, env)
        try:
            window = describe(options, env, TITLE)
            check(inside(window, SMALL), f"the window reaches off the screen: {window}")
            check((window["width"], window["height"]) == SMALL, f"window size {window}")
            check((window["minWidth"], window["minHeight"]) == (900, 600), f"minimum size {window}")
        finally:
            code = close_main(options, env, program)
        check(code == 0, f"exit code {code}")


POPUP = """
const [title, width, height] = arguments;
const button = document.createElement('button');
button.id = 'e2e-print';
button.style = 'position:fixed;top:0;left:0;z-index:99999;width:200px;height:60px';
button.onclick = () => {
  const w = window.open('', '_blank', `width=${width},height=${height}`);
  w.document.write(`<!doctype html><title>${title}</title><p>Bestellliste</p>`);
  w.document.close();
};
document.body.appendChild(button);
"""


PURCHASE_ORDERS = "//button[starts-with(normalize-space(), 'Bestellungen drucken') and not(@disabled)]"


def close_with_ctrl_w(options, env, session, before, main_handles, what):
    """The print window that opened since `before` takes the keyboard by
    itself (no window manager moves it there) and Ctrl+W closes it; the main
    window has the keyboard again afterwards."""
    popup = wait_for(f"{what} on screen", lambda: visible_windows(env) - before, timeout=15)
    check(len(popup) == 1, f"new windows {popup}")
    popup = popup.pop()
    check(on(env, options.close_window, "focused", what, "10").returncode == 0,
          f"{what} does not hold the keyboard")
    on(env, "xdotool", "key", "--clearmodifiers", "ctrl+w")
    wait_for(f"{what} to close on Ctrl+W", lambda: popup not in visible_windows(env), timeout=10)
    wait_for("the print window's view to go", lambda: session.handles() == main_handles, timeout=10)
    check(on(env, options.close_window, "focused", TITLE, "10").returncode == 0,
          f"the main window does not hold the keyboard after {what} closed")
    return popup


@contextlib.contextmanager
def small_screen_session(options):
    """A WebDriver session of the test flavour on a small screen of its own,
    its start document loaded; yields the session and the environment."""
    with scratch_folder() as root, own_display(*SMALL) as display:
        env = profile_environment(root)
        env["DISPLAY"] = display
        driver = WebDriver(options.webdriver, env)
        try:
            session = Session(driver, options.automation)
            try:
                session.wait_loaded()
                yield session, env
            finally:
                session.end()
        finally:
            driver.close()


def case_print_window_closes_with_ctrl_w(options):
    """The first print window after a start ("Bestellungen" from the purchasing
    page) and a later one of 820 x 900 take the keyboard when they open and
    close with Ctrl+W, on a small screen without a window manager; the later one
    fits the screen. Ctrl+W in the main window leaves it open."""
    with small_screen_session(options) as (session, env):
        main_window = describe(options, env, TITLE)
        session.load_demo_data()
        session.open_route("/einkauf")
        wait_for("the purchasing page", lambda: session.find_xpath(PURCHASE_ORDERS, required=False), timeout=20)
        before = visible_windows(env)
        main_handles = session.handles()
        session.find_xpath(PURCHASE_ORDERS, click=True)
        close_with_ctrl_w(options, env, session, before, main_handles, "Bestellungen")

        session.script(POPUP, "Druckprobe", 820, 900)
        session.click("#e2e-print")
        popup = wait_for("the print window", lambda: visible_windows(env) - before, timeout=15).copy().pop()
        geometry = on(env, "xdotool", "getwindowgeometry", "--shell", popup).stdout
        size = dict(line.split("=") for line in geometry.split())
        check(int(size["WIDTH"]) <= 820 and int(size["HEIGHT"]) <= SMALL[1] and
              int(size["Y"]) + int(size["HEIGHT"]) <= SMALL[1], f"print window geometry {size}")
        close_with_ctrl_w(options, env, session, before, main_handles, "Druckprobe")

        on(env, "xdotool", "key", "--clearmodifiers", "ctrl+w")
        time.sleep(1)
        check(on(env, options.close_window, "count", TITLE).stdout.strip() == "1", "Ctrl+W closed the main window")
        check(session.script("return 6 * 7") == 42, "the main view does not answer")
        check(main_window["width"] <= SMALL[0], f"main window {main_window}")


# A button that opens one more print window of 820 x 900 per click, named
# "Druckprobe 1", "Druckprobe 2", ...
MORE_PRINTS = """
const button = document.createElement('button');
button.id = 'e2e-prints';
button.style = 'position:fixed;top:0;left:0;z-index:99999;width:200px;height:60px';
window.__kbPrints = [];
button.onclick = () => {
  const w = window.open('', '_blank', 'width=820,height=900');
  window.__kbPrints.push(w);
  w.document.write(`<!doctype html><title>Druckprobe ${window.__kbPrints.length}</title><p>Bestellliste</p>`);
  w.document.close();
};
document.body.appendChild(button);
"""


def case_print_windows_give_the_keyboard_back_in_turn(options):
    """Three print windows open at the top right of a small screen without a
    window manager, so the main window's left column (the navigation) stays
    uncovered, each taking the keyboard. Ctrl+W on the newest gives the
    keyboard to the newest one left, not to the main window; one the page
    closes meanwhile takes nothing with it; the last one gives it to the main
    window."""
    with small_screen_session(options) as (session, env):
        main_handles = session.handles()
        session.script(MORE_PRINTS)
        for n in (1, 2, 3):
            session.click("#e2e-prints")
            window = describe(options, env, f"Druckprobe {n}")
            check((window["x"] + window["width"], window["y"]) == (SMALL[0], 0) and inside(window, SMALL),
                  f"Druckprobe {n} is not at the top right: {window}")
            check(on(env, options.close_window, "focused", f"Druckprobe {n}", "10").returncode == 0,
                  f"Druckprobe {n} does not hold the keyboard")
        for closed, holder, by_page in ((3, "Druckprobe 2", False), (1, "Druckprobe 2", True),
                                        (2, TITLE, False)):
            if by_page:
                session.script("window.__kbPrints[arguments[0]].close()", closed - 1)
            else:
                on(env, "xdotool", "key", "--clearmodifiers", "ctrl+w")
            wait_for(f"Druckprobe {closed} to close", lambda: on(
                env, options.close_window, "count", f"Druckprobe {closed}").stdout.strip() == "0", timeout=10)
            check(on(env, options.close_window, "focused", holder, "10").returncode == 0,
                  f"after Druckprobe {closed} closed, {holder} does not hold the keyboard")
        wait_for("the print windows' views to go", lambda: session.handles() == main_handles, timeout=10)
