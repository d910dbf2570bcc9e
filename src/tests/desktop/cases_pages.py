"""Desktop cases of the articles page and its print window, in the real window:
popups need the click itself, focus after a dialog, the table at the default
window size, and selects drawn by the page rather than by GTK."""
import time

from desktop_e2e import check, wait_for, with_session

SEARCH = "input[placeholder^='Suchen oder Barcode']"
ROWS = "return (document.querySelector('tbody')||{}).innerText || ''"


def load_demo_and_open_articles(session):
    session.load_demo_data()
    session.script("location.href = '/artikel'")
    wait_for("the article list", lambda: "R-1001" in session.script(ROWS))


# Keeps the print dialog from blocking the shared web process and records what
# the page asked for. It wraps window.open without awaiting anything, so the
# call still runs inside the click.
SPY_ON_PRINT_WINDOWS = """
const open = window.open;
window.__kbPrint = [];
window.__kbWindows = [];
window.open = function (...args) {
  const w = open.apply(this, args);
  const rec = {args, opened: !!w, printed: 0};
  window.__kbPrint.push(rec);
  window.__kbWindows.push(w);
  if (w) w.print = () => { rec.printed++; };
  return w;
};
window.__kbAlerts = [];
window.alert = (m) => { window.__kbAlerts.push(String(m)); };
"""

PRINTED = """
const [selector] = arguments, rec = window.__kbPrint[0], w = window.__kbWindows[0];
const d = w && !w.closed && w.document;
const found = d && d.querySelector(selector);
return found ? {title: d.title, text: d.body.innerText, printed: rec.printed,
                qr: [...d.querySelectorAll('.etikett > svg')].map(svg => [svg.getAttribute('width'),
                                                                          svg.querySelectorAll('rect,path').length])}
             : null;
"""


def case_print_windows_open_on_first_click(options):
    """A fresh start, where the QR writer is not loaded yet: the very first
    click on a print button must open its window, and its document arrive."""
    def reorder_list(session):
        load_demo_and_open_articles(session)
        session.script("location.href = '/dashboard'")
        wait_for("the dashboard", lambda: session.find_xpath("//button[@aria-label='Bestellliste drucken']",
                                                             required=False))
        return "//button[@aria-label='Bestellliste drucken']"

    def label(session):
        session.script("location.href = '/artikel'")
        wait_for("the article list", lambda: "K-4003" in session.script(ROWS))
        session.find_xpath("//td[normalize-space()='K-4003']", click=True)
        button = "//button[normalize-space()='Etikett drucken']"
        wait_for("the detail view", lambda: session.find_xpath(button, required=False))
        return button

    # (what, how to get to its button, window.open arguments, an element of its document, what it must show)
    prints = [
        ("reorder list", reorder_list, ["", "_blank", "width=820,height=900"], "tbody tr",
         lambda doc: doc["title"] == "Bestellliste" and "K-4003" in doc["text"] and doc["qr"] == []),
        ("label", label, ["", "_blank", "width=420,height=560"], ".etikett > svg",
         lambda doc: doc["title"] == "Etikett K-4003" and doc["text"].startswith("K-4003")
         and doc["qr"][0][0] == "190" and doc["qr"][0][1] > 20),
    ]

    def body(session):
        for what, reach, args, selector, shows in prints:
            button = reach(session)
            session.script(SPY_ON_PRINT_WINDOWS)
            main = session.handles()
            session.find_xpath(button, click=True)
            calls = wait_for(f"the {what} window request", lambda: session.script("return window.__kbPrint"), timeout=15)
            alerts = session.script("return window.__kbAlerts")
            check(calls[0]["opened"] and alerts == [], f"{what}: the first click got no window: {calls}, alerts {alerts}")
            check(calls[0]["args"] == args, f"{what}: window.open arguments {calls[0]['args']}")
            wait_for(f"the {what} window", lambda: [h for h in session.handles() if h not in main], timeout=15)
            doc = wait_for(f"the {what} document", lambda: session.script(PRINTED, selector), timeout=15)
            check(shows(doc), f"{what}: document {doc}")
            wait_for(f"the {what} to print itself", lambda: session.script(PRINTED, selector)["printed"] == 1)
            time.sleep(0.5)
            check(session.script(PRINTED, selector)["printed"] == 1, f"{what}: printed more than once")
            check(len(session.script("return window.__kbPrint")) == 1, f"{what}: one click opened more windows")
            session.script("window.__kbWindows[0].close()")
            wait_for(f"the {what} window to close", lambda: session.handles() == main, timeout=15)
    with_session(options, body)


def type_into_focus(session, text):
    """Keys as a hand-held scanner sends them: into whatever has focus. Element
    send-keys would focus the field first and so hide a lost focus."""
    keys = [a for c in text for a in ({"type": "keyDown", "value": c}, {"type": "keyUp", "value": c})]
    session.driver.call("POST", f"/session/{session.id}/actions",
                        {"actions": [{"type": "key", "id": "scanner", "actions": keys}]})


FOCUS = """
const f = document.activeElement, search = document.querySelector(arguments[0]);
return {onSearch: f === search, value: search.value, start: search.selectionStart, end: search.selectionEnd,
        dialog: !!document.querySelector('[role=dialog]')};
"""
DIALOG_TITLE = "const h = document.querySelector('[role=dialog] h2'); return h ? h.textContent : null"
MOVEMENTS = """
const done = arguments[0], open = indexedDB.open('kistenwart');
open.onsuccess = () => {
  const read = open.result.transaction('movements').objectStore('movements').getAll();
  read.onsuccess = () => { open.result.close();
    done(read.result.map(m => [m.label.split(' ')[0], m.delta, m.typ])); };
};
"""


ACTIVE = "const a = document.activeElement; return a ? a.outerHTML.slice(0, 120) : null"


def focus_back(session, after):
    last = {}

    def probe():
        last.update(session.script(FOCUS, SEARCH))
        return last["onSearch"] and not last["dialog"]
    try:
        wait_for(f"focus back in the search field after {after}", probe, timeout=10)
    except Exception as failure:
        raise type(failure)(f"{failure}; last {last}, active {session.script(ACTIVE)}") from None
    return dict(last)


def case_scans_after_dialogs(options):
    """A hand-held scanner types the number and Enter into the focused field.
    After every dialog closes the next scan must land in the search field,
    replace the last code and open its withdrawal."""
    def close_button(session):
        session.find_css("[role=dialog] button[aria-label='Schließen']")
        session.click("[role=dialog] button[aria-label='Schließen']")

    def book_by_click(session):
        quantity = session.find_css("#buchung-menge")
        session.driver.call("POST", f"/session/{session.id}/element/{quantity}/clear", {})
        session.send_keys(quantity, "2")
        session.find_xpath("//button[@type='submit' and normalize-space()='Buchen']", click=True)

    def book_by_enter(session):
        type_into_focus(session, "\ue007")  # the quantity field has focus, "1" stands in it

    def open_detail(session, code):
        session.find_xpath(f"//td[normalize-space()='{code.upper()}']", click=True)
        wait_for("the detail view", lambda: session.find_xpath("//button[normalize-space()='Etikett drucken']",
                                                              required=False))

    def detail_closed(session, code):
        open_detail(session, code)
        close_button(session)

    def form_cancelled(session, code):
        session.find_xpath("//button[normalize-space()='Neuer Artikel']", click=True)
        wait_for("the article form", lambda: session.script(DIALOG_TITLE) == "Neuer Artikel")
        session.find_xpath("//button[normalize-space()='Abbrechen']", click=True)

    def detail_then_receipt(session, code):
        # The detail view hands over to the booking dialog: focus follows only once that one closes too.
        open_detail(session, code)
        session.find_xpath("//button[normalize-space()='Zugang']", click=True)
        wait_for("the receipt", lambda: session.find_xpath("//button[@aria-pressed='true' and contains(., 'Zugang')]",
                                                           required=False))
        time.sleep(0.3)
        check(not session.script(FOCUS, SEARCH)["onSearch"], "the search field took focus from the booking dialog")
        book_by_click(session)

    # (scanned code, the withdrawal's title, how that dialog ends, what the user does before the next scan)
    rounds = [
        ("R-1001", "Buchung: PVC-U Rohr DN 50", book_by_click, None),
        ("R-1002", "Buchung: PVC-U Rohr DN 110", book_by_enter, detail_closed),
        ("r-1003", "Buchung: PE-HD Rohr d63", close_button, form_cancelled),
        ("K-4001", "Buchung: Schrauben M8×40 VA (Pack à 100)", book_by_click, detail_then_receipt),
        ("K-4002", "Buchung: Muttern M8 VA (Pack à 100)", book_by_click, None),
    ]

    def body(session):
        load_demo_and_open_articles(session)
        wait_for("focus in the search field", lambda: session.script(FOCUS, SEARCH)["onSearch"])
        before = len(session.async_script(MOVEMENTS))
        for code, title, finish, interlude in rounds:
            type_into_focus(session, code + "\ue007")
            wait_for(f"the withdrawal after scanning {code}", lambda: session.script(DIALOG_TITLE) == title, timeout=10)
            check(session.find_xpath("//button[@aria-pressed='true' and contains(., 'Entnahme')]", required=False),
                  f"{code}: the dialog is not a withdrawal")
            finish(session)
            focus = focus_back(session, f"{finish.__name__} ({code})")
            check(focus["value"] == code and (focus["start"], focus["end"]) == (0, len(code)),
                  f"after {code}: search text not whole and selected: {focus}")
            if interlude:
                interlude(session, code)
                focus = focus_back(session, interlude.__name__)
                check((focus["start"], focus["end"]) == (0, len(focus["value"])), f"text not selected: {focus}")
        booked = session.async_script(MOVEMENTS)
        check(booked[before:] == [["R-1001", -2, "entnahme"], ["R-1002", -1, "entnahme"], ["K-4001", -2, "entnahme"],
                                  ["K-4001", 2, "zugang"], ["K-4002", -2, "entnahme"]],
              f"bookings made: {booked[before:]}")
    with_session(options, body)


LAYOUT = """
const card = document.querySelector('table').closest('.card');
const row = document.querySelector('tbody tr[data-row]');
const del = row.querySelector('button[aria-label="Löschen"]').getBoundingClientRect();
const box = card.getBoundingClientRect();
const inner = [box.left + card.clientLeft, box.left + card.clientLeft + card.clientWidth];
const name = row.children[1].querySelector('.truncate');
return {window: [innerWidth, innerHeight], card: inner,
        scroll: [card.scrollWidth, card.clientWidth], del: [del.left, del.right], first: row.children[0].innerText,
        nameCut: name.scrollWidth > name.clientWidth,
        nameWidth: row.children[1].getBoundingClientRect().width,
        rem: parseFloat(getComputedStyle(document.documentElement).fontSize),
        rowHeights: [...new Set([...document.querySelectorAll('tbody tr[data-row]')].map(tr => Math.round(tr.getBoundingClientRect().height)))],
        headers: [...document.querySelectorAll('thead th')].filter(th => th.getBoundingClientRect().width > 0).map(th => {
          const r = th.getBoundingClientRect(); return [th.textContent.trim(), r.right <= inner[1] + 0.5, r.right];
        }),
        // Each row's section as drawn: its text, and whether every line of it
        // lies inside its cell and the card's visible part.
        sections: [...document.querySelectorAll('tbody tr[data-row]')].map(tr => {
          const cell = tr.children[2], c = cell.getBoundingClientRect(), s = getComputedStyle(cell);
          const left = Math.max(c.left + parseFloat(s.paddingLeft), inner[0]) - 0.5;
          const right = Math.min(c.right - parseFloat(s.paddingRight), inner[1]) + 0.5;
          const range = document.createRange(); range.selectNodeContents(cell);
          const lines = [...range.getClientRects()].filter(r => r.width > 0);
          const clipped = [...cell.querySelectorAll('*')].some(e => e.scrollWidth > e.clientWidth + 0.5 && e.clientWidth > 0);
          return [tr.children[0].textContent.trim(), cell.textContent.replace(/\\s+/g, ' ').trim(),
                  c.width > 0 && lines.length > 0 && !clipped && lines.every(r => left <= r.left && r.right <= right)];
        })};
"""

# Each article's section name as stored, by article number.
STORED_SECTIONS = """
const done = arguments[0], open = indexedDB.open('kistenwart');
open.onsuccess = () => {
  const tx = open.result.transaction(['articles', 'sections']);
  const articles = tx.objectStore('articles').getAll(), sections = tx.objectStore('sections').getAll();
  tx.oncomplete = () => { open.result.close();
    const names = new Map(sections.result.map(s => [s.id, s.name]));
    done(Object.fromEntries(articles.result.map(a => [a.artikelnummer, names.get(a.sectionId) || '–']))); };
};
"""


ALL_COLUMNS = ["Artikelnr.", "Artikel", "Sektion", "Lagerort", "Bestand", "Aktionen"]
# Window widths and the columns shown there: below 1280 px the storage location
# gives way to the name; the section stays at every width.
ARTICLE_WIDTHS = (
    (1280, ALL_COLUMNS),
    (1152, [c for c in ALL_COLUMNS if c != "Lagerort"]),
    (1100, [c for c in ALL_COLUMNS if c != "Lagerort"]),
    (1024, [c for c in ALL_COLUMNS if c != "Lagerort"]),
)


def set_window_width(session, width):
    session.driver.call("POST", f"/session/{session.id}/window/rect", {"width": width, "height": 820})
    wait_for(f"a {width} px window", lambda: session.script("return innerWidth") == width, timeout=10)


def case_article_actions_visible(options):
    """At 1280, 1152, 1100 and 1024 px every column shown stands inside the card:
    the name gives way down to 12 rem, then the storage location does; each
    row's section is drawn whole; the table does not scroll sideways."""
    long_name = "Edelstahl-Vierkantrohr geschliffen Korn 240 " * 4

    def visible(session, first, width=1280, columns=ALL_COLUMNS):
        layout = session.script(LAYOUT)
        check(layout["window"] == [width, 820], f"window {layout['window']}")
        check([h for h, _, _ in layout["headers"]] == columns, f"{width} px: columns {layout['headers']}")
        check(layout["nameWidth"] >= 12 * layout["rem"] - 0.5, f"{width} px: name column {layout['nameWidth']} px")
        check(layout["first"] == first, f"first row {layout['first']}")
        check(layout["scroll"][0] <= layout["scroll"][1], f"the table scrolls sideways: {layout}")
        check(layout["card"][0] <= layout["del"][0] and layout["del"][1] <= layout["card"][1],
              f"the delete button of the first row lies outside the card: {layout}")
        check(all(shown for _, shown, _ in layout["headers"]), f"headers cut off: {layout}")
        # The row window counts with one row height for all rows.
        check(len(layout["rowHeights"]) == 1, f"{width} px: rows of different heights {layout['rowHeights']}")
        stored = session.async_script(STORED_SECTIONS)
        check(len(layout["sections"]) == len(stored), f"{width} px: rows {layout['sections']}")
        for number, text, whole in layout["sections"]:
            check(text == stored[number] and whole, f"{width} px: the section of {number} shows {text!r}"
                  f" (stored {stored[number]!r}), drawn whole: {whole}")
        return layout

    def body(session):
        load_demo_and_open_articles(session)
        visible(session, "E-3001")
        session.find_xpath("//button[normalize-space()='Neuer Artikel']", click=True)
        session.send_keys(session.find_css("#af-nummer"), "A-0001")
        session.send_keys(session.find_css("#af-notiz"), "Lange Notiz " * 20)
        session.send_keys(session.find_css("#af-name"), long_name.strip() + "\ue007")
        wait_for("the new article", lambda: "A-0001" in session.script(ROWS))
        layout = visible(session, "A-0001")
        check(layout["nameCut"], f"the long name is not cut: {layout}")
        for width, columns in ARTICLE_WIDTHS:
            set_window_width(session, width)
            layout = visible(session, "A-0001", width, columns)
            check(layout["nameCut"], f"{width} px: the long name is not cut: {layout}")
    with_session(options, body)


SELECT_LOOK = """
document.activeElement && document.activeElement.blur();  // compare resting fields, not a focused one
const props = ['appearance', 'backgroundColor', 'borderTopColor', 'borderTopWidth', 'borderTopLeftRadius',
               'color', 'fontSize', 'height'];
const look = (el) => { const s = getComputedStyle(el);
  return Object.fromEntries(props.map(p => [p, p === 'height' ? Math.round(el.getBoundingClientRect().height) : s[p]])); };
return {input: look(document.querySelector(arguments[0])),
        selects: [...document.querySelectorAll('select.input')].map(el => [el.id || el.title, look(el),
                  getComputedStyle(el).backgroundImage])};
"""


def case_selects_look_like_inputs(options):
    """The web view draws a native grey box for a select unless the page draws
    its own; each select.input must match the text inputs in both themes."""
    def compare(session, where, input_css):
        for theme in ("dark", "light"):
            session.script("document.documentElement.setAttribute('data-theme', arguments[0])", theme)
            look = session.script(SELECT_LOOK, input_css)
            check(look["selects"], f"{where}: no select.input")
            for name, select, image in look["selects"]:
                check(select["appearance"] == "none", f"{where} {theme}: {name} appearance {select['appearance']}")
                check("gradient" in image or "url(" in image, f"{where} {theme}: {name} has no arrow: {image}")
                for prop, value in look["input"].items():
                    if prop != "appearance":
                        check(select[prop] == value, f"{where} {theme}: {name} {prop} {select[prop]} != input {value}")

    def body(session):
        load_demo_and_open_articles(session)
        compare(session, "articles page", SEARCH)
        session.find_xpath("//button[normalize-space()='Neuer Artikel']", click=True)
        wait_for("the article form", lambda: session.find_css("#af-einheit", required=False))
        compare(session, "article form", "#af-lieferant")
    with_session(options, body)


WRITE_LONG_LIST = """
const [n, done] = arguments;
const open = indexedDB.open('kistenwart');
open.onerror = () => done({error: String(open.error)});
open.onsuccess = () => {
  const db = open.result;
  const tx = db.transaction(['sections', 'articles'], 'readwrite');
  const now = new Date();
  tx.objectStore('sections').put({id: 1, name: 'Lager', farbe: '#fbbf24', createdAt: now});
  for (let k = 1; k <= n; k++) {
    tx.objectStore('articles').put({id: k, artikelnummer: 'L-' + String(k).padStart(3, '0'), name: 'Teil ' + k,
      sectionId: 1, menge: 10, einheit: 'Stück', mindestbestand: null, lagerort: '', ekPreis: null, vkPreis: null,
      lieferant: '', gewicht: null, masse: '', bild: null, notiz: '', createdAt: now, updatedAt: now});
  }
  tx.oncomplete = () => { db.close(); done({ok: true}); };
  tx.onerror = () => done({error: String(tx.error)});
};
"""

LISTED = "return [...document.querySelectorAll('tbody tr[data-row]')].map(r => r.querySelector('td').innerText)"


def case_long_article_list_scrolls(options):
    """A list of 500 articles puts only the rows near the viewport into the
    document; scrolling the window brings the last one, and a search then lists
    its hits whole."""
    n = 500

    def body(session):
        wait_for("the database", lambda: session.script(
            "return indexedDB.databases().then(d => d.some(x => x.name === 'kistenwart'))"))
        written = session.async_script(WRITE_LONG_LIST, n)
        check(written.get("ok"), f"articles not written: {written}")
        session.open_route("/artikel")
        wait_for("the article list", lambda: "L-001" in session.script(LISTED))
        shown = session.script(LISTED)
        check(len(shown) < n, f"all {len(shown)} rows in the document")
        # The search field holds the focus from the page's start; the window
        # would scroll back to a focused field it moved out of view.
        session.script("document.activeElement.blur(); window.scrollTo(0, document.documentElement.scrollHeight)")
        time.sleep(1)
        wait_for("the last article after scrolling", lambda: f"L-{n}" in session.script(LISTED))
        bottom = session.script("const r = [...document.querySelectorAll('tbody tr[data-row]')].pop()"
                                ".getBoundingClientRect(); return [r.bottom, innerHeight]")
        check(bottom[0] <= bottom[1] + 1, f"the last row lies below the window: {bottom}")
        session.script("window.scrollTo(0, 0)")
        session.send_keys(session.find_css(SEARCH), "l-49")
        wait_for("the search hits", lambda: session.script(LISTED) == [f"L-{k}" for k in range(490, 500)])
    with_session(options, body)
