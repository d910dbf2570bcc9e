"""Desktop cases of the addresses that leave the window: only web and mail
addresses, only from the user's click, one per click however slow the page
answers it, no window left behind for one, and a message when no program takes
one. The clicks are real pointer clicks: the host counts only input it sees
itself."""
import time

from desktop_e2e import (ADD_BUTTON, TITLE, Failure, Session, WebDriver, check, outside_addresses, profile_environment,
                         scratch_folder, wait_for)
from cases_host import helper
from cases_window import LINK, PATH, click_element, logged_session


def also_handled(root, types):
    """Makes the case's own handler the desktop's choice for more types too, so an
    address of them that leaves the window would show in outside.txt."""
    desktop = root / "data" / "applications" / "kistenbote-e2e-outside.desktop"
    desktop.write_text(desktop.read_text().replace("MimeType=", "MimeType=" + "".join(f"{t};" for t in types)))
    listing = root / "config" / "mimeapps.list"
    listing.write_text(listing.read_text() + "".join(f"{t}=kistenbote-e2e-outside.desktop\n" for t in types))


def not_handled(root, scheme):
    """Takes the case's handler away for one scheme: no program takes it then."""
    listing = root / "config" / "mimeapps.list"
    listing.write_text("".join(line + "\n" for line in listing.read_text().splitlines()
                               if not line.startswith(f"x-scheme-handler/{scheme}=")))
    desktop = root / "data" / "applications" / "kistenbote-e2e-outside.desktop"
    desktop.write_text(desktop.read_text().replace(f"x-scheme-handler/{scheme};", ""))


def logged_driver(options, root, env, body):
    binary, log = logged_session(options, root)
    driver = WebDriver(options.webdriver, env)
    try:
        session = Session(driver, binary)
        try:
            session.wait_loaded()
            body(session, log)
        finally:
            session.end()
    finally:
        driver.close()


def wait_dropped(log, address):
    try:
        wait_for(f"a log line for {address}", lambda: dropped(log, address), timeout=15)
    except Failure as failure:
        raise Failure(f"{failure}; the log:\n{log.read_text(errors='replace') if log.exists() else ''}")


def dropped(log, address):
    return any("dropped" in line and line.endswith(address)
               for line in log.read_text(errors="replace").splitlines()) if log.exists() else False


def case_outside_addresses_only_from_the_user(options):
    """Clicked links to a file, a share or another program's scheme stay in the
    window (the share's and the scheme's with a line in the log); a page that goes to a web address on its own is
    stopped and logged; web and mail links the user clicks still reach the
    desktop's handler."""
    with scratch_folder() as root:
        env = profile_environment(root)
        note = root / "notiz.txt"
        note.write_text("Notiz\n")
        also_handled(root, ("x-scheme-handler/smb", "x-scheme-handler/kistenbote-eigen", "text/plain"))
        refused = ("smb://lager-server/freigabe", "kistenbote-eigen:lager")
        unasked = "https://kistenbote.example/ohne-klick"
        asked = ("https://kistenbote.example/mit-klick", "mailto:lager@kistenbote.example")

        def body(session, log):
            start = session.script(PATH)
            # The web view itself stops a file address from the app's origin
            # before the host hears of it: nothing to log, nothing leaves.
            session.script(LINK, "e2e-file", note.as_uri(), "")
            click_element(options, session, "#e2e-file")
            session.script("document.getElementById('e2e-file').remove()")
            for i, address in enumerate(refused):
                session.script(LINK, f"e2e-out-{i}", address, "")
                click_element(options, session, f"#e2e-out-{i}")
                wait_dropped(log, address)
                session.script("document.getElementById(arguments[0]).remove()", f"e2e-out-{i}")
            # Well past any click: the page goes there on its own.
            session.script("setTimeout(() => { location.href = arguments[0]; }, 1500)", unasked)
            wait_dropped(log, unasked)
            for i, address in enumerate(asked):
                session.script(LINK, f"e2e-in-{i}", address, "")
                click_element(options, session, f"#e2e-in-{i}")
                wait_for(f"{address} at the desktop's handler", lambda: address in outside_addresses(root),
                         timeout=15)
                session.script("document.getElementById(arguments[0]).remove()", f"e2e-in-{i}")
            time.sleep(0.5)
            handed = outside_addresses(root)
            check(handed == list(asked), f"the desktop was handed {handed}")
            check(session.script(PATH) == start, f"the view left its page: {session.url()}")
            check(helper(options, "count", "Kistenbote").stdout.strip() == "0", "a message showed")
        logged_driver(options, root, env, body)


def case_outside_address_without_a_program(options):
    """A web link no program takes: a message names it, and the page goes on
    answering meanwhile; clicked again while the message shows, still one message."""
    with scratch_folder() as root:
        env = profile_environment(root)
        not_handled(root, "http")
        address = "http://kistenbote.example/kein-programm"

        def body(session, log):
            start = session.script(PATH)
            session.script(LINK, "e2e-nowhere", address, "")
            click_element(options, session, "#e2e-nowhere")
            check(helper(options, "describe", "Kistenbote", "15").returncode == 0, "no message for an unhandled address")
            # Further failures while it shows name their address in it: one message.
            for _ in range(2):
                time.sleep(0.3)
                click_element(options, session, "#e2e-nowhere")
            wait_for("the later failures in the log",
                     lambda: log.read_text(errors="replace").count(f"no program opened {address}") == 3, timeout=15)
            time.sleep(0.5)
            shown = helper(options, "count", "Kistenbote").stdout.strip()
            check(shown == "1", f"{shown} messages for three failed clicks")
            check(session.script("return 6 * 7") == 42, "the page does not answer while the message shows")
            helper(options, "close", "Kistenbote", "5")
            wait_for("the message to go", lambda: helper(options, "count", "Kistenbote").stdout.strip() == "0")
            check(session.script(PATH) == start, f"the view left its page: {session.url()}")
            check(not outside_addresses(root), f"handed on: {outside_addresses(root)}")
            check(f"no program opened {address}" in log.read_text(errors="replace"), "the reason is not in the log")
        logged_driver(options, root, env, body)


FIVE = """
window.__kbClicks = (window.__kbClicks || 0) + 1;
for (let i = 0; i < 5; i++) window.open(`https://kistenbote.example/klick-${window.__kbClicks}-${i}`);
"""
# One address of the click's own, then what the web view's gesture still
# covers: a navigation after a fetch and one after ten nested timers.
CARRIED = """
window.open('https://kistenbote.example/sofort');
fetch('/dashboard.txt').then(() => { location.href = 'https://kistenbote.example/nach-fetch'; });
let depth = 0;
const nest = () => { if (++depth < 10) setTimeout(nest, 0); else location.href = 'https://kistenbote.example/nach-timern'; };
setTimeout(nest, 0);
"""
# A timer of more than a second the click starts: the web view no longer
# counts it as the click's. (One of less hands out its address only when it
# runs within a second of the click, which a busy machine does not promise.)
LATE = "setTimeout(() => { location.href = 'https://kistenbote.example/spaet'; }, 1500);"
# Blank windows sent to an outside address, three from one click.
BLANK_THEN_AWAY = """
for (let i = 0; i < 3; i++) {
  const w = window.open('');
  w.location = `https://kistenbote.example/leer-${i}`;
}
"""


def case_one_outside_address_per_click(options):
    """A click whose handler opens five web addresses hands the desktop one and
    opens no window, the next click one more; what the click's handler starts after its own
    address (after a fetch, after nested timers) and a navigation 1.5 s after
    a click, no longer the click's, stay in the window, each with a line in the
    log. Three blank windows sent to outside addresses by one click hand out
    one and leave no window, and the keyboard stays with the main window."""
    with scratch_folder() as root:
        env = profile_environment(root)

        def body(session, log):
            start, windows = session.script(PATH), session.handles()
            session.script(ADD_BUTTON, "e2e-five", FIVE)
            for click in (1, 2):
                click_element(options, session, "#e2e-five")
                for i in range(1, 5):
                    wait_dropped(log, f"https://kistenbote.example/klick-{click}-{i}")
                first = f"https://kistenbote.example/klick-{click}-0"
                wait_for(f"{first} at the desktop's handler", lambda: first in outside_addresses(root), timeout=15)
            session.script("document.getElementById('e2e-five').remove()")

            session.script(ADD_BUTTON, "e2e-carried", CARRIED)
            click_element(options, session, "#e2e-carried")
            for later in ("nach-fetch", "nach-timern"):
                wait_dropped(log, f"https://kistenbote.example/{later}")
            session.script("document.getElementById('e2e-carried').remove()")

            session.script(ADD_BUTTON, "e2e-late", LATE)
            click_element(options, session, "#e2e-late")
            wait_dropped(log, "https://kistenbote.example/spaet")
            session.script("document.getElementById('e2e-late').remove()")

            session.script(ADD_BUTTON, "e2e-blank", BLANK_THEN_AWAY)
            click_element(options, session, "#e2e-blank")
            for i in (1, 2):
                wait_dropped(log, f"https://kistenbote.example/leer-{i}")
            wait_for("the blank window's address at the desktop's handler",
                     lambda: "https://kistenbote.example/leer-0" in outside_addresses(root), timeout=15)
            wait_for("the blank windows to go", lambda: session.handles() == windows, timeout=10)
            handed = outside_addresses(root)
            check(handed == ["https://kistenbote.example/klick-1-0", "https://kistenbote.example/klick-2-0",
                             "https://kistenbote.example/sofort", "https://kistenbote.example/leer-0"],
                  f"the desktop was handed {handed}")
            check(session.handles() == windows and helper(options, "count", TITLE).stdout.strip() == "1",
                  "window.open of an outside address left a window of its own")
            check(helper(options, "focused", TITLE, "5").returncode == 0, "the main window lost the keyboard")
            check(session.script(PATH) == start, f"the view left its page: {session.url()}")
            check(helper(options, "count", "Kistenbote").stdout.strip() == "0", "a message showed")
        logged_driver(options, root, env, body)


# The page takes its time: a click handler that keeps the page busy for a
# second, or a page busy 800 ms of every second.
SLOW_LINK = """
const [id, busy] = arguments;
document.getElementById(id).addEventListener('click', () => { const end = Date.now() + busy; while (Date.now() < end); });
"""
SLOW_OPEN = """
const end = Date.now() + 1000;
while (Date.now() < end);
window.__kbClicks = (window.__kbClicks || 0) + 1;
window.open(`https://kistenbote.example/langsam-${window.__kbClicks}`);
window.open(`https://kistenbote.example/zweite-${window.__kbClicks}`);
"""
BUSY_PAGE = """
window.__kbBusy = setInterval(() => { const end = Date.now() + 800; while (Date.now() < end); }, 1000);
"""


def case_outside_address_however_slow_the_page(options):
    """A link whose click handler takes 1,000 ms hands its address to the
    desktop on each of ten clicks; so does a link clicked while the page is
    busy 800 ms of every second. A button whose slow handler opens two
    addresses hands out the first one on each click, never the second."""
    with scratch_folder() as root:
        env = profile_environment(root)
        mail = "mailto:lager@kistenbote.example"
        web = "https://kistenbote.example/hilfe"

        def clicks(session, css, count, address_of):
            before = len(outside_addresses(root))
            for i in range(1, count + 1):
                click_element(options, session, css)
                wait_for(f"{address_of(i)} at the desktop's handler, click {i}",
                         lambda: outside_addresses(root)[before:] == [address_of(n) for n in range(1, i + 1)],
                         timeout=15)

        def body(session, log):
            start = session.script(PATH)
            session.script(LINK, "e2e-slow", mail, "")
            session.script(SLOW_LINK, "e2e-slow", 1000)
            clicks(session, "#e2e-slow", 10, lambda i: mail)
            session.script("document.getElementById('e2e-slow').remove()")

            session.script(ADD_BUTTON, "e2e-slow-open", SLOW_OPEN)
            clicks(session, "#e2e-slow-open", 3, lambda i: f"https://kistenbote.example/langsam-{i}")
            for i in (1, 2, 3):
                wait_dropped(log, f"https://kistenbote.example/zweite-{i}")
            session.script("document.getElementById('e2e-slow-open').remove()")

            session.script(LINK, "e2e-busy", web, "")
            session.script(BUSY_PAGE)
            clicks(session, "#e2e-busy", 5, lambda i: web)
            session.script("clearInterval(window.__kbBusy)")
            time.sleep(0.5)
            handed = outside_addresses(root)
            check(len(handed) == 10 + 3 + 5 and not any("zweite" in a for a in handed),
                  f"the desktop was handed {handed}")
            check(session.script(PATH) == start, f"the view left its page: {session.url()}")
            check(helper(options, "count", "Kistenbote").stdout.strip() == "0", "a message showed")
        logged_driver(options, root, env, body)
