"""Desktop case of the print windows' titles: each carries its document's
title on screen, and the main window keeps its own."""
import time

from desktop_e2e import TITLE, check, wait_for, with_session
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
