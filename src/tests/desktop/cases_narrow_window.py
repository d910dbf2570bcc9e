"""Desktop case of every route in a window of 1024 x 768, the narrowest in
which the pages must fit beside the sidebar: nothing scrolls sideways and each
page's own controls stand wholly in view. It measures boxes, never the width of
a text in some font."""
from desktop_e2e import Failure, check, wait_for, with_session
from cases_pages import ROWS, load_demo_and_open_articles

WIDTH, HEIGHT = 1024, 768

# An article that must be ordered, with a name and a supplier longer than any
# column gives them, and a word that does not break by itself.
LONG = {
    "#af-nummer": "LANG-0001",
    "#af-name": "Kunststoffrohrverbindungsmuffenhalterung Edelstahl geschliffen Korn 240 für Außenbereich",
    "#af-anfang": "1",
    "#af-min": "25",
    "#af-ek": "1234,56",
    "#af-lieferant": "Kunststoff-Nord Handelsgesellschaft mbH & Co. KG, Niederlassung Hamburg-Harburg",
}


def button(text):
    return f"//button[normalize-space()='{text}']"


def labelled(label):
    return f"//*[@aria-label='{label}' or @title='{label}']"


def field(placeholder):
    return f"//*[self::input or self::textarea][@placeholder='{placeholder}']"


# Per route: what shows the page has drawn its content, and its controls as
# (what, XPath, every match or only the first).
ROUTES = (
    ("/dashboard", "//h1[.='Dashboard']", (
        ("quick search", field("Artikel schnell suchen …"), False),
        ("reorder list print", labelled("Bestellliste drucken"), False),
    )),
    ("/artikel", "//td[normalize-space()='LANG-0001']", (
        ("new article", button("Neuer Artikel"), False),
        ("search", field("Suchen oder Barcode scannen, Enter bucht …"), False),
        ("scan", button("Scannen"), False),
        ("sort", labelled("Sortierung"), False),
        ("withdrawal", labelled("Entnahme buchen"), True),
        ("receipt", labelled("Zugang buchen"), True),
        ("edit", labelled("Bearbeiten"), True),
        ("delete", labelled("Löschen"), True),
    )),
    ("/bewegungen", "//td[contains(., 'LANG-0001')]", (
        ("export", button("CSV exportieren"), False),
        ("search", field("Artikel oder Notiz suchen …"), False),
        ("type filter", labelled("Typ"), False),
        ("cancellation", labelled("Buchung stornieren (Gegenbuchung erstellen)"), True),
    )),
    ("/inventur", button("Inventur starten"), (
        ("start", button("Inventur starten"), False),
    )),
    ("/einkauf", "//td[contains(., 'LANG-0001')]", (
        ("print", "//button[starts-with(normalize-space(), 'Bestellungen drucken')]", False),
        ("header", "//table//th", True),
        ("tick", "//tbody//input[@type='checkbox']", True),
        ("order quantity", "//tbody//input[starts-with(@aria-label, 'Bestellmenge')]", True),
        ("name", "//tbody/tr[@data-row]/td[2]", True),
    )),
    ("/ki", "//form//button[@type='submit']", (
        ("message", "//form//input[starts-with(@placeholder, 'z. B.')]", False),
        ("send", "//form//button[@type='submit']", False),
    )),
    ("/einstellungen", button("Alle Daten löschen"), (
        ("light", button("Hell"), False),
        ("dark", button("Dunkel"), False),
        ("new section", button("Anlegen"), False),
        ("backup", button("Sicherung (JSON)"), False),
        ("article list", button("Artikelliste (CSV)"), False),
        ("restore", button("Sicherung wiederherstellen"), False),
        ("csv import", button("Artikel aus CSV importieren"), False),
        ("delete all", button("Alle Daten löschen"), False),
    )),
    ("/impressum", "//h1", ()),
    ("/datenschutz", "//h1", ()),
)

# A running stocktake: its own controls and every count field.
RUNNING_STOCKTAKE = ("/inventur", "//h1[.='Inventur läuft']", (
    ("abort", button("Abbrechen"), False),
    ("finish", button("Abschließen"), False),
    ("filter", field("Artikel filtern …"), False),
    ("count", "//input[starts-with(@aria-label, 'Gezählt: ')]", True),
    ("take", button("Soll übernehmen"), True),
))

# The start view again, with the finished stocktake's differences opened.
FINISHED_STOCKTAKE = ("/inventur", "//details[@open]//td[contains(., 'LANG-0001')]", (
    ("start", button("Inventur starten"), False),
    ("history entry", "//details/summary", True),
    ("difference", "//details//td", True),
))

# Faults of the page as shown: sideways scrolling of the document, the main
# area or any box inside it, and each control not wholly in view (outside the
# window, cut by a box around it, or under something else). Header cells must
# hold their text (a cell cut to "BESTEL…" scrolls inside itself), and the
# order's names keep 6.5 rem however long the other columns' texts are.
FAULTS = """
const [controls] = arguments;
const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
const faults = [];
const name = (e) => e ? e.tagName.toLowerCase() + (e.className && typeof e.className === 'string'
  ? '.' + e.className.trim().split(/\\s+/).slice(0, 4).join('.') : '') : 'nothing';
const box = (r) => `[${Math.round(r.left)}, ${Math.round(r.top)}, ${Math.round(r.right)}, ${Math.round(r.bottom)}]`;
const sideways = (e, what) => {
  if (e.scrollWidth > e.clientWidth) faults.push(`${what} scrolls sideways: ${e.scrollWidth} > ${e.clientWidth}`);
};
window.scrollTo(0, 0);
const root = document.documentElement, main = document.querySelector('main');
sideways(root, 'the document');
sideways(main, 'the main area');
for (const e of main.querySelectorAll('*')) {
  if (['INPUT', 'TEXTAREA', 'SELECT'].includes(e.tagName)) continue;
  const s = getComputedStyle(e);
  if (s.overflowX !== 'visible' && s.overflowX !== 'clip' && s.overflowX !== 'hidden') sideways(e, name(e));
}
const whole = (e, what) => {
  let r = e.getBoundingClientRect();
  if (r.width === 0 || r.height === 0) return 'not drawn';
  if (r.top < 0 || r.bottom > innerHeight) {
    window.scrollTo(0, Math.max(0, scrollY + r.top - innerHeight / 3));
    r = e.getBoundingClientRect();
  }
  if (r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight) return `outside the window at ${box(r)}`;
  for (let p = e.parentElement; p && p !== root; p = p.parentElement) {
    const s = getComputedStyle(p);
    if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
    const q = p.getBoundingClientRect(), left = q.left + p.clientLeft, top = q.top + p.clientTop;
    if (r.left < left - 0.5 || r.right > left + p.clientWidth + 0.5 ||
        r.top < top - 0.5 || r.bottom > top + p.clientHeight + 0.5)
      return `at ${box(r)} cut by ${name(p)} at ${box({left, top, right: left + p.clientWidth, bottom: top + p.clientHeight})}`;
  }
  const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  if (!hit || !(hit === e || e.contains(hit))) return `at ${box(r)} under ${name(hit)}`;
  if (what === 'name' && r.width < 6.5 * rem - 0.5) return `is squeezed to ${r.width} px`;
  if (e.tagName === 'TH' && e.scrollWidth > e.clientWidth)
    return `cuts its text "${e.textContent}": ${e.scrollWidth} > ${e.clientWidth}`;
  return null;
};
const found = [];
for (const [what, xpath, every] of controls) {
  const hits = document.evaluate(xpath, document, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
  const list = [...Array(every ? hits.snapshotLength : Math.min(1, hits.snapshotLength)).keys()].map(i => hits.snapshotItem(i));
  if (list.length === 0) faults.push(`no ${what}`);
  found.push([what, list.length]);
  list.forEach((e, i) => {
    const fault = whole(e, what);
    if (fault) faults.push(`${what}${every ? ' ' + (i + 1) : ''} "${(e.textContent || e.getAttribute('aria-label') || '').trim().slice(0, 30)}" ${fault}`);
  });
}
window.scrollTo(0, 0);
return {faults, found, window: [innerWidth, innerHeight]};
"""


def set_window_size(session, width, height):
    session.driver.call("POST", f"/session/{session.id}/window/rect", {"width": width, "height": height})
    wait_for(f"a {width} x {height} window",
             lambda: session.script("return [innerWidth, innerHeight]") == [width, height], timeout=10)


def add_long_article(session):
    session.find_xpath(button("Neuer Artikel"), click=True)
    wait_for("the article form", lambda: session.find_css("#af-nummer", required=False))
    for css, text in LONG.items():
        element = session.find_css(css)
        session.driver.call("POST", f"/session/{session.id}/element/{element}/clear", {})
        session.send_keys(element, text)
    session.send_keys(session.find_css("#af-lieferant"), "\ue007")
    wait_for("the long article", lambda: "LANG-0001" in session.script(ROWS))


def route_faults(session, route, label=None):
    path, shown, controls = route
    if session.script("return location.pathname") != path:
        session.open_route(path)
    wait_for(f"{path} drawn", lambda: session.find_xpath(shown, required=False)
             and all(session.find_xpath(xpath, required=False) for _, xpath, _ in controls))
    measured = session.script(FAULTS, [list(c) for c in controls])
    check(measured["window"] == [WIDTH, HEIGHT], f"{path}: window {measured['window']}")
    return [f"{label or path}: {fault}" for fault in measured["faults"]], measured["found"]


def case_routes_fit_1024(options):
    """At 1024 x 768 with demo data and an article of overlong texts to order,
    no route scrolls sideways and every control of its page is wholly in view:
    on /einkauf every header cell whole and every order quantity field; the
    stocktake page idle, running and with a finished stocktake's differences."""
    def body(session):
        set_window_size(session, WIDTH, HEIGHT)
        load_demo_and_open_articles(session)
        add_long_article(session)
        faults, seen = [], {}
        for route in ROUTES:
            found, seen[route[0]] = route_faults(session, route)
            faults += found
        session.open_route("/inventur")
        wait_for("the stocktake page", lambda: session.find_xpath(button("Inventur starten"), required=False))
        session.find_xpath(button("Inventur starten"), click=True)
        found, seen["stocktake"] = route_faults(session, RUNNING_STOCKTAKE, "/inventur (running)")
        faults += found
        session.send_keys(session.find_css("input[aria-label='Gezählt: LANG-0001']"), "0")
        session.find_xpath(button("Abschließen"), click=True)
        wait_for("the finish question", session.alert_text)
        session.answer_alert(True)
        wait_for("the finished stocktake", lambda: session.find_xpath("//details/summary", required=False))
        session.find_xpath("//details/summary", click=True)
        found, _ = route_faults(session, FINISHED_STOCKTAKE, "/inventur (finished)")
        faults += found
        # The long article and demo articles below their minimum are all to be ordered.
        orders = dict(seen["/einkauf"])["order quantity"]
        check(orders >= 5, f"only {orders} suggestions on /einkauf")
        if faults:
            raise Failure(f"{len(faults)} faults at {WIDTH} x {HEIGHT}:\n  " + "\n  ".join(faults))
    with_session(options, body)
