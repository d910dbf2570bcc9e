"""Desktop cases of the movement journal: its CSV download in the user's
download folder, and a booking showing at the top of the journal at once."""
from datetime import datetime, timedelta, timezone

from desktop_e2e import Failure, check, wait_for, with_session

ROWS = "return [...document.querySelectorAll('main tbody tr')].map(r => r.innerText.replace(/\\s+/g, ' ').trim())"
COUNT_MOVEMENTS = """
const done = arguments[0];
const open = indexedDB.open('kistenwart');
open.onerror = () => done('error ' + open.error);
open.onsuccess = () => {
  const request = open.result.transaction('movements').objectStore('movements').count();
  request.onsuccess = () => done(request.result + ' movements');
  request.onerror = () => done('error ' + request.error);
};
"""
EXPORT_BUTTON = "//button[normalize-space()='CSV exportieren']"
HEADER = "Datum;Artikel;Typ;Menge;Einheit;Neuer Bestand;Wer;Notiz"


def load_demo_and_open_journal(session):
    session.load_demo_data()
    session.script("location.href = '/bewegungen'")
    wait_for("the 18 demo movements in the journal", lambda: len(session.script(ROWS)) == 18)


def case_journal_csv_download(options):
    roots = []

    def body(session):
        load_demo_and_open_journal(session)
        folder = roots[0] / "Heruntergeladen"
        days = {(datetime.now(timezone.utc) + timedelta(minutes=m)).strftime("%Y-%m-%d") for m in (0, 2)}
        names = [f"kistenwart-bewegungen-{day}.csv" for day in sorted(days)]

        def saved():
            found = [p for p in folder.glob("kistenwart-bewegungen-*.csv")] if folder.is_dir() else []
            return found if found and all(p.stat().st_size > 0 for p in found) else None

        session.find_xpath(EXPORT_BUTTON, click=True)
        first = wait_for("the journal file in the download folder", saved, timeout=20)
        check(len(first) == 1 and first[0].name in names, f"download folder holds {[p.name for p in first]}, expected one of {names}")
        data = first[0].read_bytes()
        check(data[:3] == b"\xef\xbb\xbf", f"file begins with {data[:3]!r}, not the UTF-8 BOM")
        lines = data[3:].decode("utf-8").split("\r\n")
        check(lines[0] == HEADER, f"header line {lines[0]!r}")
        check(len(lines) == 19, f"{len(lines)} lines, expected the header and 18 movements")
        check(any(line.endswith(";Entnahme;-6;m;36;;Auftrag 26-118") for line in lines), f"withdrawal line missing: {lines}")

        # A second export lands beside the first, never over it.
        session.find_xpath(EXPORT_BUTTON, click=True)
        second = first[0].with_name(first[0].stem + " (1).csv")
        wait_for(second.name, lambda: second.is_file() and second.stat().st_size == len(data), timeout=20)
        check(second.read_bytes() == data, "the second download differs from the first")

    with_session(options, body, root_out=roots)


def case_journal_booking_on_top(options):
    def body(session):
        load_demo_and_open_journal(session)
        cancel = ("//tr[contains(., 'Auftrag 26-118')]"
                  "//button[@title='Buchung stornieren (Gegenbuchung erstellen)']")
        session.find_xpath(cancel, click=True)
        alert = f"/session/{session.id}/alert"
        question = wait_for("the confirm dialog", lambda: _alert_text(session, alert), timeout=15)
        check(question == "Buchung stornieren?\nR-1001 · PVC-U Rohr DN 50: -6 m\n\nEs wird eine Gegenbuchung (Korrektur) erstellt.",
              f"confirm text {question!r}")
        session.driver.call("POST", f"{alert}/accept", {})
        try:
            top = wait_for("the counter-booking at the top", lambda: _rows_when(session, 19))
        except Failure as failure:
            stored = session.async_script(COUNT_MOVEMENTS)
            raise Failure(f"{failure}; page shows {getattr(_rows_when, 'last', '?')}; database holds {stored}; "
                          f"open dialog {session.alert_text()!r}")
        check("Korrektur" in top[0] and "Storno der Buchung vom" in top[0] and "+6 m" in top[0] and "42 m" in top[0],
              f"top row is {top[0]!r}")

        # A booking made on the articles page is the journal's top row when the user comes back.
        session.find_xpath("//a[normalize-space()='Artikel']", click=True)
        search = wait_for("the article search", lambda: session.find_css("input[placeholder^='Suchen oder Barcode']", required=False))
        session.send_keys(search, "p-2001\ue007")
        quantity = wait_for("the withdrawal dialog", lambda: session.find_css("#buchung-menge", required=False))
        session.send_keys(quantity, "1")
        session.find_xpath("//button[@type='submit' and normalize-space()='Buchen']", click=True)
        wait_for("the dialog to close", lambda: not session.find_css("#buchung-menge", required=False))
        session.find_xpath("//a[normalize-space()='Bewegungen']", click=True)
        top = wait_for("the withdrawal at the top", lambda: _rows_when(session, 20))
        check(top[0].startswith(datetime.now().strftime("%d.%m.%Y")) and "P-2001" in top[0] and "Entnahme" in top[0] and "-1 " in top[0],
              f"top row is {top[0]!r}")

    with_session(options, body)


def _rows_when(session, count):
    rows = session.script(ROWS)
    if len(rows) != count:
        raise_last = f"{len(rows)} rows, top {rows[:1]}"
        _rows_when.last = raise_last
        return None
    return rows


def _alert_text(session, alert):
    try:
        return session.driver.call("GET", f"{alert}/text")["value"]
    except Failure:
        return None
