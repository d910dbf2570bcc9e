"""Desktop cases of the print windows: each carries its document's title on
screen from its first frame, also under the print dialog, the main window
keeps its own, and opening one logs no warning."""
import subprocess
import time
from pathlib import Path

from desktop_e2e import ADD_BUTTON, TITLE, check, profile_environment, scratch_folder, wait_for, with_session
from cases_host import drive, helper, stop_all
from cases_pages import ROWS, SPY_ON_PRINT_WINDOWS
from cases_window import click_at, xdotool


def case_print_windows_carry_their_title(options):
    """The reorder list, the purchase orders and a label open windows titled
    "Bestellliste", "Bestellungen" and "Etikett <number>"."""
    def dashboard(session):
        session.open_route("/dashboard")
        button = "//button[@aria-label='Bestellliste drucken']"
        wait_for("the dashboard", lambda: session.find_xpath(button, required=False))
        return button

    def purchasing(session):
        session.open_route("/einkauf")
        button = "//button[starts-with(normalize-space(), 'Bestellungen drucken') and not(@disabled)]"
        wait_for("the purchasing page", lambda: session.find_xpath(button, required=False), timeout=20)
        return button

    def article(session):
        session.open_route("/artikel")
        wait_for("the article list", lambda: "K-4003" in session.script(ROWS))
        session.find_xpath("//td[normalize-space()='K-4003']", click=True)
        button = "//button[normalize-space()='Etikett drucken']"
        wait_for("the detail view", lambda: session.find_xpath(button, required=False))
        return button

    def body(session):
        session.load_demo_data()
        for reach, title in ((dashboard, "Bestellliste"), (purchasing, "Bestellungen"), (article, "Etikett K-4003")):
            button = reach(session)
            session.script(SPY_ON_PRINT_WINDOWS)
            main = session.handles()
            session.find_xpath(button, click=True)
            wait_for(f"the {title} window", lambda: [h for h in session.handles() if h not in main], timeout=15)
            described = helper(options, "describe", title, "15")
            check(described.returncode == 0, f"no window titled {title!r} on screen: {described.stderr}")
            check(helper(options, "count", TITLE).stdout.strip() == "1",
                  f"{title}: the main window's title is on another window too")
            session.script("window.__kbWindows[0].close()")
            wait_for(f"the {title} window to close", lambda: session.handles() == main, timeout=15)
        # A document title of the main window's own never reaches its frame.
        session.script("document.title = 'Etikett X-1'")
        time.sleep(0.5)
        check(helper(options, "describe", TITLE, "5").returncode == 0, "the main window lost its title")
    with_session(options, body)


def case_print_window_logs_no_warning(options):
    """Opening a print window and closing it again logs no GLib warning or
    critical in the test flavour either."""
    from cases_outside import logged_driver

    with scratch_folder() as root:
        def body(session, log):
            main = session.handles()
            session.script(ADD_BUTTON, "e2e-print",
                           "window.__kbPrint = window.open('', '_blank', 'width=420,height=560');"
                           "window.__kbPrint.document.write('<!doctype html><title>Etikett T-1</title><p>T-1</p>');"
                           "window.__kbPrint.document.close();")
            session.click("#e2e-print")
            wait_for("the print window", lambda: [h for h in session.handles() if h not in main], timeout=15)
            check(helper(options, "describe", "Etikett T-1", "15").returncode == 0, "no print window on screen")
            session.script("window.__kbPrint.close()")
            wait_for("the print window to close", lambda: session.handles() == main, timeout=15)
            text = log.read_text(errors="replace") if log.exists() else ""
            noisy = [line for line in text.splitlines() if "CRITICAL" in line or "WARNING" in line]
            check(not noisy, "the program logged:\n" + "\n".join(noisy))
        logged_driver(options, root, profile_environment(root), body)


def shown_windows():
    """(title, dialog) of every visible top-level window of the screen."""
    shown = []
    for window in xdotool("search", "--onlyvisible", "--maxdepth", "1", "--name", ".").stdout.split():
        props = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME", "_NET_WM_WINDOW_TYPE"], capture_output=True,
                               text=True, timeout=10).stdout
        name = next((line.split(" = ", 1)[1].strip('"') for line in props.splitlines()
                     if line.startswith("_NET_WM_NAME") and " = " in line), "")
        shown.append((name, "_NET_WM_WINDOW_TYPE_DIALOG" in props))
    return shown


# Run in the product's page by the probe: waits for the dashboard's print
# button and gives its centre in the view.
PRINT_BUTTON = """
for (let i = 0; i < 600; i++) {
  const button = document.querySelector("button[aria-label='Bestellliste drucken']");
  if (button) {
    await new Promise((done) => setTimeout(done, 500)); // its handler is in place
    const r = button.getBoundingClientRect();
    return `${Math.round(r.left + r.width / 2)},${Math.round(r.top + r.height / 2)}`;
  }
  await new Promise((done) => setTimeout(done, 100));
}
return 'none';
"""


def case_print_window_titled_under_its_print_dialog(options):
    """In the product, the reorder list's window shows titled "Bestellliste"
    from its first frame, before and while its print dialog is up; no window
    but the main one ever carries the main title. Escape closes the dialog,
    Ctrl+W the window, and the main window has the keyboard again."""
    probe = Path(options.close_window).parent / "kistenbote-file-chooser-probe.so"
    check(probe.is_file(), f"no {probe}")
    with scratch_folder() as root:
        env = profile_environment(root)

        def demo_data(session, driver):
            session.load_demo_data()
            session.close_window()
        drive(options, env, demo_data)

        script = root / "page-script.js"
        script.write_text(PRINT_BUTTON)
        log = root / "product.log"
        env.update(GTK_MODULES=str(probe), KISTENBOTE_PROBE_PAGE_SCRIPT=str(script))
        with open(log, "wb") as sink:
            program = subprocess.Popen([options.product], env=env, stdout=sink, stderr=subprocess.STDOUT)
        try:
            answer = wait_for("the print button", lambda: next(
                (line.split("page script: ", 1)[1] for line in log.read_text(errors="replace").splitlines()
                 if "page script: " in line), None), timeout=60)
            check(answer != "none", "the dashboard shows no print button")
            click_at(options, tuple(int(v) for v in answer.split(",")))
            seen = []
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                seen.append(shown_windows())
                if any(dialog and name != "Bestellliste" for name, dialog in seen[-1]):
                    break
                time.sleep(0.05)
            check(any(dialog for name, dialog in seen[-1]), f"no print dialog showed: {seen[-1]}")
            time.sleep(1)
            seen.append(shown_windows())
            for windows in seen:
                names = [name for name, dialog in windows if not dialog]
                check(names.count(TITLE) == 1, f"a print window carried the main title: {windows}")
            check(("Bestellliste", False) in seen[-1], f"the print window is not titled under its dialog: {seen[-1]}")
            xdotool("key", "Escape")
            wait_for("the print dialog to close", lambda: not any(d for n, d in shown_windows()), timeout=10)
            check(helper(options, "focused", "Bestellliste", "10").returncode == 0,
                  "the print window lost the keyboard to its dialog")
            xdotool("key", "--clearmodifiers", "ctrl+w")
            wait_for("the print window to close", lambda: helper(options, "count", "Bestellliste").stdout.strip()
                     == "0", timeout=10)
            check(helper(options, "focused", TITLE, "10").returncode == 0, "the main window lost the keyboard")
        finally:
            codes = stop_all([program], options)
        check(codes == [0], f"product exit codes {codes}")
