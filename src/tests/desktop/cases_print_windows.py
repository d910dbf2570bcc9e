"""Desktop cases of the print windows: each carries its document's title on
screen, the main window keeps its own, and opening one logs no warning."""
import time

from desktop_e2e import ADD_BUTTON, TITLE, check, profile_environment, scratch_folder, wait_for, with_session
from cases_host import helper
from cases_pages import ROWS, SPY_ON_PRINT_WINDOWS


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
