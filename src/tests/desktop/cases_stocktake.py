"""Stocktake in the real window: the running stocktake and every entry survive
closing and restarting the program; the web view's own confirm dialogs
(answered through WebDriver's alert commands) abort nothing when dismissed and
finish it when accepted; a program killed during a finish leaves all of it
or none."""
import json
import os
import signal

from cases_host import descendants
from cases_settings import NUMBERED_UP_TO
from desktop_e2e import Session, WebDriver, across_restart, check, profile_environment, scratch_folder, wait_for, with_session

KEY = "kistenwart.inventur"
FIELD = "input[aria-label='Gezählt: {}']"
# Demo stocks after its bookings: R-1001 36 m, R-1002 12 m, P-2002 4 Platte, K-4003 3 Paket.
TYPED = {"R-1001": "34,5", "P-2002": "6", "K-4003": "abc"}
TAKEN = ("R-1002", "12")

STATE = """
const field = n => document.querySelector(`input[aria-label='Gezählt: ${n}']`);
const row = n => field(n) && field(n).closest('tr');
const heading = [...document.querySelectorAll('h1')].map(h => h.textContent).join('|');
const progress = [...document.querySelectorAll('main span')].map(s => s.textContent).find(t => / gezählt \\(/.test(t)) || '';
return {heading, progress, stored: localStorage.getItem(arguments[0]),
        rows: Object.fromEntries(arguments[1].map(n => [n, row(n) ? [field(n).value, row(n).cells[3].textContent] : null]))};
"""
NUMBERS = ["R-1001", "R-1002", "P-2002", "K-4003", "E-3001"]
EXPECTED_ROWS = {"R-1001": ["34,5", "-1,5 m"], "R-1002": ["12", "✓ stimmt"], "P-2002": ["6", "+2 Platte"],
                 "K-4003": ["abc", "ungültig"], "E-3001": ["", "Soll übernehmen"]}

STOCKS = """
const done = arguments[arguments.length - 1];
const open = indexedDB.open('kistenwart');
open.onerror = () => done({error: String(open.error)});
open.onsuccess = () => {
  const tx = open.result.transaction(['articles', 'movements', 'inventuren']);
  const out = {};
  for (const t of ['articles', 'movements', 'inventuren']) {
    const r = tx.objectStore(t).getAll();
    r.onsuccess = () => { out[t] = r.result; };
  }
  tx.oncomplete = () => {
    open.result.close();
    done({stocks: Object.fromEntries(out.articles.map(a => [a.artikelnummer, a.menge])),
          bookings: out.movements.filter(m => m.typ === 'inventur').map(m => [m.label.split(' ')[0], m.delta, m.notiz]),
          records: out.inventuren.map(r => [r.positionen.length, r.differenzen, r.wertdifferenz])});
  };
};
"""


def state(session):
    return session.script(STATE, KEY, NUMBERS)


def open_stocktake(session):
    session.script("location.href = '/inventur'")
    wait_for("the stocktaking page", lambda: state(session)["heading"] in ("Inventur", "Inventur läuft"))


def start_counting(session):
    """Demo data, a stocktake started and the entries of TYPED typed."""
    session.load_demo_data()
    open_stocktake(session)
    session.find_xpath("//button[normalize-space()='Inventur starten']", click=True)
    wait_for("the count view", lambda: session.find_css(FIELD.format("R-1001"), required=False))
    for number, text in TYPED.items():
        session.send_keys(session.find_css(FIELD.format(number)), text)


def case_stocktake_survives_restart(options):
    def count(session, root):
        start_counting(session)
        session.find_xpath(f"//tr[.//input[@aria-label='Gezählt: {TAKEN[0]}']]//button[normalize-space()='Soll übernehmen']",
                           click=True)
        now = wait_for("every entry shown", lambda: (lambda s: s if s["rows"] == EXPECTED_ROWS else None)(state(session)))
        check(now["progress"] == "4 / 14 gezählt (29 %)", f"progress {now['progress']!r}")
        stored = json.loads(now["stored"])
        check(sorted(stored["counts"].values()) == sorted([*TYPED.values(), TAKEN[1]]), f"stored {stored}")

        # Dismissing the abort question keeps the stocktake as it is.
        session.find_xpath("//button[normalize-space()='Abbrechen']", click=True)
        question = wait_for("the abort question", session.alert_text)
        check(question == "Inventur wirklich abbrechen? Alle gezählten Werte gehen verloren.", f"abort question {question!r}")
        session.answer_alert(False)
        check(json.loads(state(session)["stored"]) == stored, "the dismissed abort changed the stored stocktake")

    def finish(session, root):
        open_stocktake(session)
        now = wait_for("every entry after the restart",
                       lambda: (lambda s: s if s["rows"] == EXPECTED_ROWS else None)(state(session)))
        check(now["heading"] == "Inventur läuft", f"heading {now['heading']!r}")
        check(now["progress"] == "4 / 14 gezählt (29 %)", f"progress after the restart {now['progress']!r}")

        session.find_xpath("//button[normalize-space()='Abschließen']", click=True)
        question = wait_for("the finish question", session.alert_text)
        expected = ("3 Artikel gezählt, 2 Differenz(en), Wertdifferenz 100,65\u00a0€.\n\n"
                    "Inventur abschließen und Bestände korrigieren?")
        check(question == expected, f"finish question {question!r}")
        session.answer_alert(True)
        wait_for("the start view", lambda: state(session)["heading"] == "Inventur")
        data = session.async_script(STOCKS)
        check("error" not in data, f"database: {data}")
        check([data["stocks"][n] for n in ("R-1001", "R-1002", "P-2002", "K-4003")] == [34.5, 12, 6, 3],
              f"stocks {data['stocks']}")
        check(data["bookings"] == [["R-1001", -1.5, "Inventur"], ["P-2002", 2, "Inventur"]], f"bookings {data['bookings']}")
        check(data["records"] == [[3, 2, 100.65]], f"records {data['records']}")
        check(state(session)["stored"] is None, "the running stocktake is still stored")

    def history(session, root):
        open_stocktake(session)
        text = wait_for("the history", lambda: (lambda t: t if "3 Positionen" in t else None)(
            session.script("return document.querySelector('main').innerText")))
        check("Inventur starten" in text and "2 Differenz(en)" in text, f"start view after the restart: {text!r}")

    across_restart(options, (count, finish, history))


# Many articles, each counted one above its stock: a finish long enough to be
# killed in. With this many, the dashboard is often still reading when a round
# leaves it for the stocktake by a full load, which stalled the next finish
# while the view kept left pages (desktop_e2e's left_page_holds_no_transaction).
SEED = """
const [n, done] = arguments;
const open = indexedDB.open('kistenwart');
open.onerror = () => done({error: String(open.error)});
open.onsuccess = () => {
  const db = open.result;
  const tx = db.transaction('articles', 'readwrite');
  const store = tx.objectStore('articles');
  const now = new Date();
  for (let i = 0; i < n; i++) {
    store.add({artikelnummer: `K-${i}`, name: `Kiste ${i}`, sectionId: 1, menge: 10, einheit: 'Stück',
               mindestbestand: null, lagerort: '', ekPreis: 1, vkPreis: null, lieferant: '', gewicht: null,
               masse: '', bild: null, notiz: '', createdAt: now, updatedAt: now});
  }
  const all = store.getAll();
  tx.oncomplete = () => {
    db.close();
    const counts = Object.fromEntries(all.result.map(a => [String(a.id), String(a.menge + 1)]));
    localStorage.setItem('kistenwart.inventur', JSON.stringify({startedAt: '2026-12-15T08:00:00.000Z', counts}));
    done({articles: all.result.length});
  };
  tx.onerror = () => done({error: String(tx.error)});
};
"""
SEEDED = 600
FINISH_BUTTON = "//button[normalize-space()='Abschließen']"


def finish_busy(session):
    return session.script("const b = [...document.querySelectorAll('button')]"
                          ".find(b => b.textContent.trim() === 'Abschließen'); return !!b && b.disabled;")


def heading(session):
    return session.script("return [...document.querySelectorAll('h1')].map(h => h.textContent).join('|')")


def case_stocktake_finish_killed(options):
    """The program killed while a finish books its differences: at the next start
    either every difference is booked with its one record and the page shows
    the start view, or none is, and the stocktake still runs and finishes whole."""
    with scratch_folder() as root:
        env = profile_environment(root)
        total = {}

        def seed(session, driver):
            session.load_demo_data()
            reply = session.async_script(SEED, SEEDED)
            check("error" not in reply, f"seeding: {reply}")
            total["articles"] = reply["articles"]
            open_stocktake(session)
            wait_for("the count view", lambda: state(session)["heading"] == "Inventur läuft")
            session.close_window()

        def kill_during_finish(session, driver):
            open_stocktake(session)
            wait_for("the count view", lambda: state(session)["heading"] == "Inventur läuft")
            session.find_xpath(FINISH_BUTTON, click=True)
            wait_for("the finish question", session.alert_text)
            session.answer_alert(True)
            wait_for("the finish under way", lambda: finish_busy(session), interval=0.02)
            for pid in reversed(descendants(driver.process.pid)):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

        def after_restart(session, driver):
            n = total["articles"]
            data = session.async_script(STOCKS)
            check("error" not in data, f"database: {data}")
            booked, records = len(data["bookings"]), [r[:2] for r in data["records"]]
            check((booked, records) in ((0, []), (n, [[n, n]])),
                  f"the killed finish left {booked} of {n} bookings and the records {records}")
            open_stocktake(session)
            if not booked:
                wait_for("the count view", lambda: heading(session) == "Inventur läuft")
                session.find_xpath(FINISH_BUTTON, click=True)
                wait_for("the finish question", session.alert_text)
                session.answer_alert(True)
                wait_for("the start view", lambda: heading(session) == "Inventur", timeout=60)
                data = session.async_script(STOCKS)
                check((len(data["bookings"]), [r[:2] for r in data["records"]]) == (n, [[n, n]]),
                      f"the second finish: {len(data['bookings'])} bookings, records {data['records']}")
            wait_for("the start view", lambda: heading(session) == "Inventur")
            check(state(session)["stored"] is None, "the finished stocktake is still stored")
            session.close_window()

        for round_ in (seed, kill_during_finish, after_restart):
            driver = WebDriver(options.webdriver, env)
            try:
                session = Session(driver, options.automation)
                session.wait_loaded()
                round_(session, driver)
                session.end()
            finally:
                driver.close()


# Every write of the page's database is refused from here on, as on a full disk; a full load ends it.
REFUSE_WRITES = """
const full = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
for (const name of ['add', 'put', 'delete', 'clear']) IDBObjectStore.prototype[name] = full;
"""
KEPT = " Die gezählten Werte bleiben erhalten."
# The rows as typed (TAKEN was not taken here).
UNTOUCHED = {"R-1002": ["", "Soll übernehmen"]}


def case_stocktake_finish_failure_says_why(options):
    """A finish that fails says why in the window's alert, and the stocktake
    goes on with every entry, nothing booked: once with the page's writes
    refused as on a full disk, once with the movements' numbers used up."""
    def body(session):
        start_counting(session)
        counted = wait_for("the entries stored", lambda: (lambda s: s if s["rows"] == {**EXPECTED_ROWS, **UNTOUCHED} else None)(
            state(session)))
        before = session.async_script(STOCKS)

        for prepare, cause in (
            (lambda: session.script(REFUSE_WRITES), "Der Speicher ist voll – die Änderung wurde nicht gespeichert."),
            # As after restoring a file whose movements end at the largest id a restore takes.
            (lambda: session.async_script(NUMBERED_UP_TO, "movements", 2 ** 52),
             "Es können keine neuen Bewegungen angelegt werden: die Nummern sind aufgebraucht."),
        ):
            session.open_route("/inventur")
            wait_for("the count view", lambda: state(session)["heading"] == "Inventur läuft")
            prepare()
            session.find_xpath(FINISH_BUTTON, click=True)
            wait_for("the finish question", session.alert_text)
            session.answer_alert(True)
            text = wait_for("the failure's alert", lambda: (lambda t: t if t and t.startswith("Inventur") else None)(session.alert_text()))
            check(text == f"Inventur nicht abgeschlossen: {cause}{KEPT}", f"alert {text!r}")
            session.answer_alert(True)
            wait_for("the finish button again", lambda: not finish_busy(session))
            now = state(session)
            check(now["heading"] == "Inventur läuft" and now["stored"] == counted["stored"], f"after the failed finish: {now}")
            check(now["rows"]["R-1001"][0] == "34,5", f"the entry of R-1001: {now['rows']['R-1001']}")
            check(session.async_script(STOCKS) == before, "the failed finish wrote to the database")

    with_session(options, body)
