"""Desktop cases of the host itself: the view's colour before the first paint,
a lost web process, a second start, and closing during a flood of requests."""
import os
import signal
import subprocess
import time
from pathlib import Path

from desktop_e2e import (IDB, IDENTIFIER, TITLE, Failure, Session, WebDriver, check, profile_environment,
                         scratch_folder, wait_for)

DARK_BG0 = (0x0a, 0x0e, 0x14)   # --color-bg0 of the default theme
LIGHT_BG0 = (0xf4, 0xf5, 0xf7)  # --color-bg0 under data-theme=light
ROUNDS = int(os.environ.get("KISTENBOTE_FLOOD_ROUNDS", "3"))  # more by hand, e.g. against the sanitizer build


def helper(options, *args, timeout=30):
    return subprocess.run([options.close_window, *args], capture_output=True, text=True, timeout=timeout)


def window_centre(options, title=TITLE):
    described = helper(options, "describe", title, "10")
    check(described.returncode == 0, f"no window titled {title!r}: {described.stderr}")
    import json
    w = json.loads(described.stdout)
    return w["x"] + w["width"] // 2, w["y"] + w["height"] // 2


def pixel(options, x, y):
    read = helper(options, "pixel", f"{x},{y}")
    check(read.returncode == 0, f"cannot read the screen: {read.stderr}")
    return tuple(int(v) for v in read.stdout.split())


def near(colour, expected, tolerance=3):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def drive(options, env, body):
    driver = WebDriver(options.webdriver, env)
    try:
        session = Session(driver, options.automation)
        try:
            session.wait_loaded()
            body(session, driver)
        finally:
            session.end()
    finally:
        driver.close()


def colours_after_start(options, env, seconds, until=None):
    """The colours near the window's lower right corner (page background there)
    from the moment the window shows, while the product starts."""
    program = start_product(options, env)
    try:
        extra = [",".join(map(str, until))] if until else []
        watched = helper(options, "samples", TITLE, str(seconds), *extra, timeout=seconds + 40)
        check(watched.returncode == 0, f"the window did not show: {watched.stderr}")
        return [tuple(int(v) for v in line.split()) for line in watched.stdout.splitlines()]
    finally:
        stop_all([program], options)


def is_light(colour):
    return max(colour) > 60


def case_view_background_before_paint(options):
    """A start shows the dark page background from the window's first moment,
    never a light colour before the page paints; a stored light theme still
    ends light, and once the window has seen it, a start is light from its
    first moment; switched back to dark, dark again."""
    with scratch_folder() as root:
        env = profile_environment(root)
        seen = colours_after_start(options, env, 8)
        check(seen and near(seen[-1], DARK_BG0), f"the page did not end dark: {seen}")
        check(not any(is_light(c) for c in seen), f"a light colour showed before the dark page: {seen}")

        def store_light(session, driver):
            session.script("localStorage.setItem('kistenwart.theme', 'light')")
            session.close_window()
        drive(options, env, store_light)
        seen = colours_after_start(options, env, 60, until=LIGHT_BG0)
        check(seen and near(seen[-1], LIGHT_BG0, 1), f"the stored light theme did not paint light: {seen}")

        # The window has seen the page light: from now on a start is light
        # from its first frame, never dark before the page paints.
        seen = colours_after_start(options, env, 60, until=LIGHT_BG0)
        check(seen and near(seen[-1], LIGHT_BG0, 1), f"the light theme did not paint light again: {seen}")
        check(all(is_light(c) for c in seen), f"a dark colour showed before the light page: {seen}")

        # Back to dark with the page's own switch: the next start is dark throughout.
        def switch_dark(session, driver):
            toggle = "//button[@title='Zum dunklen Modus wechseln']"
            wait_for("the theme switch", lambda: session.find_xpath(toggle, required=False))
            session.find_xpath(toggle, click=True)
            wait_for("the dark page", lambda: session.script(
                "return document.documentElement.getAttribute('data-theme')") is None)
            session.close_window()
        drive(options, env, switch_dark)
        seen = colours_after_start(options, env, 8)
        check(seen and near(seen[-1], DARK_BG0), f"the page did not end dark: {seen}")
        check(not any(is_light(c) for c in seen), f"a light colour showed before the dark page: {seen}")


def descendants(pid):
    """Pids of every process below pid."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def kill_web_processes(driver):
    killed = []
    for pid in descendants(driver.process.pid):
        try:
            name = Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        if name.startswith("WebKitWebProces"):
            os.kill(pid, signal.SIGKILL)
            killed.append(pid)
    check(killed, "no web process found below the program")
    return killed


def case_web_process_killed(options):
    """A killed web process: the window reloads its page (the red overlay the
    test drew is gone) and the data is still there; killed again at once, a
    plain German message says what to do, and closing it tries again."""
    token = "nach-dem-absturz"
    overlay = ("const d = document.createElement('div');"
               "d.style = 'position:fixed;inset:0;background:#ff0000;z-index:99999';"
               "document.body.appendChild(d);")
    red = (255, 0, 0)

    with scratch_folder() as root:
        env = profile_environment(root)

        def crash(session, driver):
            reply = session.async_script(IDB, "write", token)
            check("error" not in reply, f"write: {reply}")
            session.script(overlay)
            x, y = window_centre(options)
            wait_for("the overlay on screen", lambda: near(pixel(options, x, y), red), timeout=30)
            # The driver ends its session when the page's process dies; the window lives on.
            kill_web_processes(driver)
            wait_for("the page to come back", lambda: not near(pixel(options, x, y), red, 40), timeout=30)
            time.sleep(1)
            kill_web_processes(driver)
            check(helper(options, "describe", "Kistenbote", "20").returncode == 0,
                  "no message after the web process died again at once")
            check(helper(options, "count", TITLE).stdout.strip() == "1", "the main window went away")
            helper(options, "close", "Kistenbote", "5")
            wait_for("the message to go", lambda: helper(options, "count", "Kistenbote").stdout.strip() == "0")
            check(bool(descendants(driver.process.pid)), "the program ended")
            # The session is gone with the web process: the window is closed by
            # hand, so the next start does not find the profile held.
            helper(options, "close", TITLE, "5")
            wait_for("the program to end", lambda: not descendants(driver.process.pid), timeout=30)

        drive(options, env, crash)

        def read(session, driver):
            reply = session.async_script(IDB, "read", token)
            check(reply.get("value") == token, f"data after the lost web process: {reply}")
        drive(options, env, read)


def start_product(options, env):
    return subprocess.Popen([options.product], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def stop_all(programs, options):
    """Closes every main window the way a user does; returns the exit codes."""
    for _ in range(10):
        if helper(options, "count", TITLE).stdout.strip() in ("", "0"):
            break
        helper(options, "close", TITLE, "2")
        time.sleep(0.5)
    codes = []
    for program in programs:
        try:
            codes.append(program.wait(20))
        except subprocess.TimeoutExpired:
            program.kill()
            codes.append(program.wait())
    return codes


def case_second_start(options):
    """With a session bus a second start brings the running window to the front
    and ends; without one it finds the profile held, says so and ends."""
    for bus in (True, False):
        with scratch_folder() as root:
            env = profile_environment(root)
            daemon = None
            if bus:
                daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                          stdout=subprocess.PIPE, text=True)
                env["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().strip()
            # A folder left open to others by an older start is made private.
            (root / "data" / IDENTIFIER).mkdir(parents=True)
            (root / "data" / IDENTIFIER).chmod(0o755)
            first = start_product(options, env)
            second = None
            try:
                check(helper(options, "describe", TITLE, "30").returncode == 0, "the first window did not open")
                for folder in (root / "data" / IDENTIFIER, root / "cache" / IDENTIFIER):
                    mode = folder.stat().st_mode & 0o777
                    check(mode == 0o700, f"{folder} has mode {mode:o}")
                helper(options, "unfocus", "-")
                second = start_product(options, env)
                if bus:
                    wait_for("the second start to end", lambda: second.poll() is not None, timeout=30)
                    code = second.returncode
                    output = second.stdout.read().decode(errors="replace")
                    check(code == 0, f"the second start ended with {code}: {output}")
                    check(helper(options, "focused", TITLE, "10").returncode == 0,
                          "the running window was not brought to the front")
                    check(helper(options, "count", TITLE).stdout.strip() == "1", "a second window opened")
                    check(first.poll() is None, "the first program ended")
                else:
                    # No bus to reach the first: the profile's lock turns the second start away.
                    check(helper(options, "describe", "Kistenbote", "20").returncode == 0,
                          "no message from the second start without a bus")
                    check(helper(options, "count", TITLE).stdout.strip() == "1", "a second window opened")
                    helper(options, "close", "Kistenbote", "5")
                    wait_for("the second start to end", lambda: second.poll() is not None, timeout=30)
                    check(first.poll() is None, "the first program ended")
            finally:
                codes = stop_all([p for p in (first, second) if p is not None], options)
                if daemon:
                    daemon.terminate()
                    daemon.wait()
            check(all(code == 0 for code in codes), f"exit codes {codes} (bus: {bus})")


def case_close_during_request_flood(options):
    """Closing the window while hundreds of requests are in flight, many times:
    the program ends at once with 0 and without a complaint (the same case runs
    against the sanitizer build)."""
    flood = ("const big = [...document.scripts].map(s => s.src).filter(Boolean);"
             "for (let i = 0; i < 1500; i++) fetch(big[i % big.length] + '?n=' + i).catch(() => {});")
    for round_ in range(ROUNDS):
        with scratch_folder() as root:
            env = profile_environment(root)
            log, code_file = root / "program.log", root / "program.code"
            wrapper = root / "program.sh"
            wrapper.write_text(f'#!/bin/sh\n"{options.automation}" "$@" 2>>"{log}"\necho $? >"{code_file}"\n')
            wrapper.chmod(0o755)
            driver = WebDriver(options.webdriver, env)
            try:
                session = Session(driver, str(wrapper))
                session.wait_loaded()
                session.script(flood)
                helper(options, "close", TITLE, "5")
                wait_for("the program to end", lambda: code_file.exists() and code_file.read_text().strip(),
                         timeout=30)
                session.end()
            finally:
                driver.close()
            code = code_file.read_text().strip()
            output = log.read_text(errors="replace") if log.exists() else ""
            complaints = [line for line in output.splitlines()
                          if "CRITICAL" in line or "Sanitizer" in line or "runtime error" in line]
            check(code == "0", f"round {round_}: exit code {code}; output:\n{output}")
            check(not complaints, f"round {round_}: " + "\n".join(complaints))


class Renames:
    """The names of the files renamed into a folder (inotify's IN_MOVED_TO).
    Renames away are watched too: inotify merges a run of identical events."""
    IN_MOVED_FROM, IN_MOVED_TO = 0x40, 0x80

    def __init__(self, folder):
        import ctypes
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        check(self.fd >= 0, "no inotify")
        watched = self.libc.inotify_add_watch(self.fd, str(folder).encode(), self.IN_MOVED_FROM | self.IN_MOVED_TO)
        check(watched >= 0, f"cannot watch {folder}")
        self.names = []

    def read(self):
        import struct
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.names
            offset = 0
            while offset < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, offset)
                if mask & self.IN_MOVED_TO:
                    self.names.append(data[offset + 16:offset + 16 + length].rstrip(b"\0").decode())
                offset += 16 + length

    def close(self):
        os.close(self.fd)


SWITCH_THEMES = """
const [count, last, done] = arguments;
let i = 0;
const next = () => {
  const light = i === count - 1 ? last === 'light' : i % 2 === 0;
  if (light) document.documentElement.setAttribute('data-theme', 'light');
  else document.documentElement.removeAttribute('data-theme');
  if (++i < count) setTimeout(next, 2); else done(i);
};
next();
"""


def case_theme_switches_write_the_file_once(options):
    """200 theme switches in a row replace the theme file once, after they
    end, with the last theme; a burst the window closes in the middle of still
    leaves its last theme for the next start."""
    with scratch_folder() as root:
        env = profile_environment(root)
        theme_file = root / "data" / IDENTIFIER / "kistenbote.theme"

        def burst(session, driver):
            renames = Renames(theme_file.parent)
            try:
                check(session.async_script(SWITCH_THEMES, 200, "light") == 200, "the switches did not run")
                time.sleep(2)
                written = [n for n in renames.read() if n == theme_file.name]
                check(len(written) == 1, f"{len(written)} replacements of the theme file for 200 switches")
                check(theme_file.read_text() == "light\n", f"the theme file holds {theme_file.read_text()!r}")
                session.async_script(SWITCH_THEMES, 9, "dark")
                session.close_window()
            finally:
                renames.close()
        drive(options, env, burst)
        check(theme_file.read_text() == "dark\n", f"after closing, the theme file holds {theme_file.read_text()!r}")
