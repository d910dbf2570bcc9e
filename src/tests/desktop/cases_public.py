# The legal pages reached from the sidebar of the desktop window: shown in the
# frame with no entry marked, payload navigation and all; an unknown path
# shows the not-found document in its own colours even under a stored light theme.
from desktop_e2e import check, wait_for, with_session

# sidebar link, path, document title, heading
LEGAL = [("Impressum", "/impressum", "Impressum – Kistenbote", "Impressum"),
         ("Datenschutz", "/datenschutz", "Datenschutzerklärung – Kistenbote", "Datenschutzerklärung")]

STATE = """
const h1 = document.querySelector('main h1');
return [location.pathname, document.title, h1 ? h1.textContent : null,
        document.querySelectorAll('aside nav a[aria-current]').length, window.__kbSameDocument === true];
"""


def case_legal_pages_from_sidebar(options):
    def body(session):
        session.script("window.__kbSameDocument = true")
        for label, path, title, expected_heading in LEGAL:
            session.find_xpath(f"//aside//a[normalize-space(.)='{label}']", click=True)
            wait_for(f"the page {path}", lambda: session.script(STATE)[0] == path and session.script(STATE)[2])
            wait_for(f"the title of {path}", lambda: session.script("return document.title") == title)
            _, _, heading, active, same = session.script(STATE)
            check(heading == expected_heading, f"{path}: heading {heading!r}")
            check(active == 0, f"{path}: {active} sidebar entries marked active")
            check(same, f"{path}: the sidebar link loaded a new document")

        # A stored light theme does not reach the not-found document's own colours.
        session.script("localStorage.setItem('kistenwart.theme', 'light'); location.href = '/nix'")
        wait_for("the not-found document", lambda: session.script(
            "return document.readyState === 'complete' && !!document.querySelector('h1.next-error-h1')"))
        ink, background, dark = session.script(
            "const s = getComputedStyle(document.body);"
            "return [s.color, s.backgroundColor, matchMedia('(prefers-color-scheme: dark)').matches]")
        expected = ("rgb(255, 255, 255)", "rgb(0, 0, 0)") if dark else ("rgb(0, 0, 0)", "rgb(255, 255, 255)")
        check((ink, background) == expected, f"not-found colours {ink} on {background} (system dark: {dark})")
    with_session(options, body)
