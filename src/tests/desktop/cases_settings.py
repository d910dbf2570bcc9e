"""Desktop cases of the settings page: the backup lands in the download folder,
a restore through the page's file input brings the data back, still there
after a restart, and a CSV import fills empty tables."""
import json
import re
import subprocess
import threading
import time

from desktop_e2e import TITLE, across_restart, check, profile_environment, scratch_folder, wait_for, with_session

FIGURES = "return document.body.innerText"
BACKUP_NAME = re.compile(r"^kistenwart-sicherung-\d{4}-\d{2}-\d{2}\.json$")


def accept_alert(session, expected):
    text = wait_for(f"the question {expected!r}", session.alert_text)
    check(text == expected, f"question {text!r}")
    session.answer_alert(True)


def open_settings(session):
    session.script("location.href = '/einstellungen'")
    wait_for("the settings page", lambda: "Gefahrenzone" in session.script(FIGURES))


def button(session, caption):
    return session.find_xpath(f"//button[normalize-space()='{caption}']", click=True)


def case_settings_backup_and_restore(options):
    saved = {}

    def backup_delete_restore(session, root):
        session.load_demo_data()
        open_settings(session)

        folder = root / "Heruntergeladen"
        button(session, "Sicherung (JSON)")
        files = wait_for("the backup in the download folder",
                         lambda: [p for p in folder.glob("*.json") if p.stat().st_size > 0] if folder.is_dir() else [])
        check(len(files) == 1 and BACKUP_NAME.match(files[0].name), f"download folder holds {files}")
        document = json.loads(files[0].read_text(encoding="utf-8"))
        check(document["app"] == "kistenwart" and len(document["articles"]) == 14, "backup content")
        saved["file"] = files[0]

        button(session, "Alle Daten löschen")
        accept_alert(session, "Wirklich ALLE Daten löschen? (Sektionen, Artikel, Bewegungen, Inventuren)")
        accept_alert(session, "Letzte Warnung: Das kann nicht rückgängig gemacht werden. "
                              "Vorher ggf. eine JSON-Sicherung exportieren!")
        wait_for("the empty section list", lambda: "Noch keine Sektionen angelegt." in session.script(FIGURES))

        # The page's hidden input takes the file as the file dialog would hand it over.
        # The restore's question blocks the page, and with it the command that set the
        # file, so the file is set from a second thread while this one answers.
        restore = session.find_css("input[type=file][accept='.json']")
        setter = threading.Thread(target=session.send_keys, args=(restore, str(saved["file"])), daemon=True)
        setter.start()
        accept_alert(session, "Achtung: Die Wiederherstellung ERSETZT alle vorhandenen Daten "
                              "(Sektionen, Artikel, Bewegungen, Inventuren). Fortfahren?")
        setter.join(30)
        wait_for("the restore flash", lambda: "Sicherung erfolgreich wiederhergestellt. ✓" in session.script(FIGURES))

    def after_restart(session, root):
        wait_for("the demo figures after the restart", lambda: "4.111,00\u00a0€" in session.script(FIGURES))

    across_restart(options, (backup_delete_restore, after_restart))


# Window-relative points of the sidebar entry "Einstellungen" and, on an empty
# profile, of the buttons "Sicherung wiederherstellen" and "Artikel aus CSV
# importieren" in the default 1280 × 820 window.
SETTINGS_LINK = (97, 347)
FILE_BUTTONS = {"Sicherung wiederherstellen": (745, 546), "Artikel aus CSV importieren": (404, 592)}
CHOOSER_TITLE = "Datei auswählen"  # the program's own chooser


def case_settings_file_chooser_opens(options):
    """In the product (no WebDriver, which would answer file dialogs itself) a click
    on either upload button opens the program's file chooser."""
    with scratch_folder() as root:
        env = profile_environment(root)
        program = subprocess.Popen([options.product], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            described = subprocess.run([options.close_window, "describe", TITLE, "30"], capture_output=True, text=True)
            check(described.returncode == 0, f"the window did not open: {described.stderr}")
            window = json.loads(described.stdout)

            def click(point):
                subprocess.run(["xdotool", "mousemove", str(window["x"] + point[0]), str(window["y"] + point[1]),
                                "click", "1"], check=True)

            time.sleep(3)  # the dashboard loads its data
            click(SETTINGS_LINK)
            time.sleep(2)
            for caption, point in FILE_BUTTONS.items():
                click(point)
                chooser = subprocess.run([options.close_window, "describe", CHOOSER_TITLE, "10"],
                                         capture_output=True, text=True)
                check(chooser.returncode == 0, f"no file chooser after {caption!r}")
                subprocess.run(["xdotool", "key", "Escape"], check=True)
                time.sleep(1)
        finally:
            program.kill()
            program.wait()


def restore_file(session, path, question_answer=True):
    """Hands `path` to the restore input from a second thread while this one answers the question."""
    restore = session.find_css("input[type=file][accept='.json']")
    setter = threading.Thread(target=session.send_keys, args=(restore, str(path)), daemon=True)
    setter.start()
    accept_alert(session, "Achtung: Die Wiederherstellung ERSETZT alle vorhandenen Daten "
                          "(Sektionen, Artikel, Bewegungen, Inventuren). Fortfahren?")
    return setter


SECTION_IDS = """
const done = arguments[0], open = indexedDB.open('kistenwart');
open.onsuccess = () => {
  const read = open.result.transaction('sections').objectStore('sections').getAllKeys();
  read.onsuccess = () => { open.result.close(); done(read.result); };
};
"""

# Moves a table's key generator to `key`, as a restored record with that id does:
# the record added with it is deleted again.
NUMBERED_UP_TO = """
const [table, key, done] = arguments, open = indexedDB.open('kistenwart');
open.onsuccess = () => {
  const tx = open.result.transaction(table, 'readwrite'), store = tx.objectStore(table);
  store.add({id: key}).onsuccess = () => store.delete(key);
  tx.oncomplete = () => { open.result.close(); done(true); };
};
"""


USED_UP_SECTIONS = "Sektion nicht angelegt: Es können keine neuen Sektionen angelegt werden: die Nummern sind aufgebraucht."


def case_settings_restore_checks_fields(options):
    """A backup whose movements lack their texts restores and the journal search
    works on it; one with an id above 2^52 is refused with the German message
    that names its place, and so are an id the engine would read as its
    neighbour (named as the file holds it), a day and an hour that do not
    exist; after one with ids at 2^52 a new section is refused in German as
    used up, and so is one where the engine's own numbers ran out."""
    roots = []
    t = "2026-12-14T09:30:00.000Z"
    good = {
        "app": "kistenwart", "version": 2,
        "sections": [{"id": 1, "name": "Rohre", "farbe": "#fbbf24", "createdAt": t}],
        "articles": [{"id": 1, "artikelnummer": "R-1", "name": "Rohr", "sectionId": 1, "menge": 5, "einheit": "m",
                      "createdAt": t, "updatedAt": t, "bildDataUrl": None}],
        "movements": [
            {"id": 1, "articleId": 1, "label": "R-1 · Rohr", "einheit": "m", "delta": 5, "neuerBestand": 5,
             "typ": "neu", "createdAt": t},
            {"id": 2, "articleId": 1, "label": None, "einheit": "m", "delta": 1, "neuerBestand": 6,
             "typ": "zugang", "notiz": "Lieferung Nord", "createdAt": t},
        ],
    }
    poisoned = {**good, "articles": [{**good["articles"][0], "id": 2 ** 54}]}
    # Python writes the whole number as it is; JSON.parse alone would read 2^53.
    neighbour = {**good, "movements": [{**good["movements"][0], "id": 2 ** 53 + 1}]}
    no_day = {**good, "sections": [{**good["sections"][0], "createdAt": "2026-02-30T10:00:00.000Z"}]}
    no_hour = {**good, "sections": [{**good["sections"][0], "createdAt": "2026-12-14T24:00:00.000Z"}]}
    top = 2 ** 52
    high = {**good, "sections": [{**good["sections"][0], "id": top}],
            "articles": [{**good["articles"][0], "sectionId": top}]}

    def body(session):
        root = roots[0]
        (root / "gut.json").write_text(json.dumps(good), encoding="utf-8")
        (root / "kaputt.json").write_text(json.dumps(poisoned), encoding="utf-8")
        (root / "oben.json").write_text(json.dumps(high), encoding="utf-8")
        (root / "nachbar.json").write_text(json.dumps(neighbour), encoding="utf-8")
        (root / "kein-tag.json").write_text(json.dumps(no_day), encoding="utf-8")
        (root / "keine-stunde.json").write_text(json.dumps(no_hour), encoding="utf-8")
        open_settings(session)

        restore_file(session, root / "kaputt.json")
        accept_alert(session, "Import fehlgeschlagen: Die Sicherung enthält einen ungültigen Eintrag: Liste „articles“, "
                              "Position 1: „id“ ist keine gültige Nummer (ganze Zahl von 1 bis 4503599627370496).")
        restore_file(session, root / "nachbar.json")
        accept_alert(session, "Import fehlgeschlagen: Die Sicherung enthält einen ungültigen Eintrag: Liste „movements“, "
                              "Position 1: „id“ 9007199254740993 ist keine gültige Nummer (ganze Zahl von 1 bis "
                              "4503599627370496).")
        restore_file(session, root / "kein-tag.json")
        accept_alert(session, "Import fehlgeschlagen: Die Sicherung enthält einen ungültigen Eintrag: Liste „sections“, "
                              "Position 1: „createdAt“ nennt einen Tag, den es nicht gibt (2026-02-30T10:00:00.000Z).")
        restore_file(session, root / "keine-stunde.json")
        accept_alert(session, "Import fehlgeschlagen: Die Sicherung enthält einen ungültigen Eintrag: Liste „sections“, "
                              "Position 1: „createdAt“ nennt eine Uhrzeit, die es nicht gibt (2026-12-14T24:00:00.000Z).")

        setter = restore_file(session, root / "oben.json")
        setter.join(30)
        wait_for("the restore flash", lambda: "Sicherung erfolgreich wiederhergestellt. ✓" in session.script(FIGURES))
        name = session.find_css("input[placeholder='Neue Sektion, z. B. Rohre']")
        session.send_keys(name, "Platten")
        button(session, "Anlegen")
        accept_alert(session, USED_UP_SECTIONS)
        ids = session.async_script(SECTION_IDS)
        check(ids == [top], f"section ids after the refused section: {ids}")

        # A generator pushed to its end (as a file with an id of 2^53 did before
        # restores stopped at 2^52): the add is refused in German, not with the engine's name.
        session.async_script(NUMBERED_UP_TO, "sections", 2 ** 53)
        button(session, "Anlegen")
        accept_alert(session, USED_UP_SECTIONS)

        setter = restore_file(session, root / "gut.json")
        setter.join(30)
        wait_for("the restore flash", lambda: "Sicherung erfolgreich wiederhergestellt. ✓" in session.script(FIGURES))

        session.script("location.href = '/bewegungen'")
        search = wait_for("the journal's search field",
                          lambda: session.find_css("input[placeholder='Artikel oder Notiz suchen …']", required=False))
        session.send_keys(search, "nord")
        wait_for("the found movement", lambda: "Lieferung Nord" in session.script(FIGURES))
        text = session.script(FIGURES)
        check("Application error" not in text and "R-1 · Rohr" not in text, f"journal after the search: {text[:300]!r}")

    with_session(options, body, root_out=roots)


IMPORTED = """
const done = arguments[0], open = indexedDB.open('kistenwart');
open.onsuccess = () => {
  const tx = open.result.transaction(['sections', 'articles', 'movements']);
  const s = tx.objectStore('sections').getAll(), a = tx.objectStore('articles').getAll();
  const m = tx.objectStore('movements').getAll();
  tx.oncomplete = () => {
    open.result.close();
    const names = new Map(s.result.map(x => [x.id, x.name]));
    done({articles: a.result.map(x => [x.artikelnummer, x.name, names.get(x.sectionId), x.menge]),
          movements: m.result.map(x => [x.typ, x.delta])});
  };
};
"""


def import_csv(session, path):
    """Hands `path` to the CSV input; the page's answer: its flash, or the text of its alert."""
    session.send_keys(session.find_css("input[type=file][accept='.csv,.txt']"), str(path))

    def answered():
        alert = session.alert_text()
        if alert is not None:
            session.answer_alert(True)
            return alert
        return next((line for line in session.script(FIGURES).splitlines() if "aus CSV importiert" in line), None)
    return wait_for("the import's answer", answered)


def case_settings_csv_import_into_empty_tables(options):
    """A new user's first CSV import, and one right after all data were
    deleted: the articles, their section and start movements arrive, the
    page says so, and no engine error shows."""
    roots = []

    def body(session):
        root = roots[0]
        first, second = root / "erste.csv", root / "zweite.csv"
        first.write_bytes("Artikelnummer;Name;Sektion;Menge;Einheit\r\nN-1;Erstes Rohr;Rohre;3;m\r\n".encode())
        second.write_bytes("Artikelnummer;Name;Sektion;Menge;Einheit\r\nN-1;Erstes Rohr;Rohre;3;m\r\n"
                           ";Schelle;Zubehör;0;Stück\r\n".encode())
        open_settings(session)
        answer = import_csv(session, first)
        check(answer == "1 Artikel aus CSV importiert. ✓", f"first import: {answer!r}")
        stored = session.async_script(IMPORTED)
        check(stored == {"articles": [["N-1", "Erstes Rohr", "Rohre", 3]], "movements": [["neu", 3]]},
              f"after the first import: {stored}")

        button(session, "Alle Daten löschen")
        accept_alert(session, "Wirklich ALLE Daten löschen? (Sektionen, Artikel, Bewegungen, Inventuren)")
        accept_alert(session, "Letzte Warnung: Das kann nicht rückgängig gemacht werden. "
                              "Vorher ggf. eine JSON-Sicherung exportieren!")
        wait_for("the empty section list", lambda: "Noch keine Sektionen angelegt." in session.script(FIGURES))
        answer = import_csv(session, second)
        check(answer == "2 Artikel aus CSV importiert. ✓", f"import after deleting all data: {answer!r}")
        stored = session.async_script(IMPORTED)
        check([a[1:] for a in stored["articles"]] == [["Erstes Rohr", "Rohre", 3], ["Schelle", "Zubehör", 0]]
              and stored["movements"] == [["neu", 3]], f"after the second import: {stored}")

    with_session(options, body, root_out=roots)


TABLE_IDS = """
const done = arguments[0], open = indexedDB.open('kistenwart');
open.onsuccess = () => {
  const tx = open.result.transaction(['sections', 'articles']);
  const s = tx.objectStore('sections').getAllKeys(), a = tx.objectStore('articles').getAllKeys();
  tx.oncomplete = () => { open.result.close(); done([s.result, a.result]); };
};
"""


def save_backup(session, root):
    """Clicks "Sicherung (JSON)" and returns the new file's bytes once the download folder holds it whole."""
    folder = root / "Heruntergeladen"
    before = set(folder.glob("*.json")) if folder.is_dir() else set()
    button(session, "Sicherung (JSON)")

    def arrived():
        for path in (set(folder.glob("*.json")) if folder.is_dir() else set()) - before:
            try:
                data = path.read_bytes()
                json.loads(data)
                return data
            except ValueError:
                pass
        return None
    return wait_for("the backup in the download folder", arrived)


def case_own_backups_restore_at_the_numbering_limit(options):
    """A profile restored from a file whose sections and articles end two
    numbers before 2^52: two new sections are numbered up to 2^52 and the third
    is refused in German; a CSV import of three rows is refused whole and the
    window's engine gives its numbers back, so two imports of one row follow.
    After each step the backup the page saves restores into the same profile,
    which then holds what it held, and every one restores into a fresh profile."""
    last = 2 ** 52 - 2
    t = "2026-12-14T09:30:00.000Z"
    near = {"app": "kistenwart", "version": 2,
            "sections": [{"id": last, "name": "Rohre", "farbe": "#fbbf24", "createdAt": t}],
            "articles": [{"id": last, "artikelnummer": "R-1", "name": "Rohr", "sectionId": last, "menge": 5,
                          "einheit": "m", "createdAt": t, "updatedAt": t, "bildDataUrl": None}]}
    backups = []
    roots = []

    def restore(session, path):
        restore_file(session, path).join(30)
        wait_for("the restore flash", lambda: "Sicherung erfolgreich wiederhergestellt. ✓" in session.script(FIGURES))
        # The flash stays a while: the next restore is told apart by the page reading again.
        session.open_route("/einstellungen")
        wait_for("the settings page", lambda: "Gefahrenzone" in session.script(FIGURES))

    def restores_in_place(session, root):
        held = session.async_script(TABLE_IDS)
        data = save_backup(session, root)
        path = root / f"eigene-{len(backups)}.json"
        path.write_bytes(data)
        restore(session, path)
        now = session.async_script(TABLE_IDS)
        check(now == held, f"after restoring the own backup: {now}, before: {held}")
        backups.append((data, held))

    def at_the_limit(session):
        root = roots[0]
        (root / "nah.json").write_text(json.dumps(near), encoding="utf-8")
        open_settings(session)
        restore(session, root / "nah.json")
        for typed, ids in (("Platten", [last, last + 1]), ("Fittings", [last, last + 1, last + 2])):
            name = session.find_css("input[placeholder='Neue Sektion, z. B. Rohre']")
            session.send_keys(name, typed)
            button(session, "Anlegen")
            wait_for(f"the section {typed}", lambda: session.async_script(TABLE_IDS)[0] == ids)
            restores_in_place(session, root)
        session.send_keys(session.find_css("input[placeholder='Neue Sektion, z. B. Rohre']"), "Kabel")
        button(session, "Anlegen")
        accept_alert(session, USED_UP_SECTIONS)
        check(session.async_script(TABLE_IDS)[0] == [last, last + 1, last + 2], "the refused section was stored")
        restores_in_place(session, root)

        rows = ["C-1;Neu;Rohre;0", "C-2;Neu;Rohre;0", "C-3;Neu;Rohre;0"]
        (root / "drei.csv").write_text("\r\n".join(["Artikelnummer;Name;Sektion;Menge", *rows]), encoding="utf-8")
        # Only the alert is waited for: a page read while it opens would dismiss it.
        session.send_keys(session.find_css("input[type=file][accept='.csv,.txt']"), str(root / "drei.csv"))
        accept_alert(session, "CSV-Import fehlgeschlagen: Es können keine neuen Artikel angelegt werden: "
                              "die Nummern sind aufgebraucht.")
        check(session.async_script(TABLE_IDS)[1] == [last], "the refused import left articles")
        for i, row in enumerate(rows[:2]):
            (root / f"eine-{i}.csv").write_text(f"Artikelnummer;Name;Sektion;Menge\r\n{row}", encoding="utf-8")
            answer = import_csv(session, root / f"eine-{i}.csv")
            check(answer == "1 Artikel aus CSV importiert. ✓", f"import of {row}: {answer!r}")
            session.open_route("/einstellungen")
            wait_for("the settings page", lambda: "Gefahrenzone" in session.script(FIGURES))
            restores_in_place(session, root)
        ids = session.async_script(TABLE_IDS)[1]
        check(ids == [last, last + 1, last + 2], f"article ids after the imports: {ids}")

    def in_a_fresh_profile(session):
        root = roots[1]
        open_settings(session)
        for i, (data, ids) in enumerate(backups):
            path = root / f"eigene-{i}.json"
            path.write_bytes(data)
            restore(session, path)
            now = session.async_script(TABLE_IDS)
            check(now == ids, f"backup {i} in a fresh profile: {now}, written with {ids}")

    with_session(options, at_the_limit, root_out=roots)
    with_session(options, in_a_fresh_profile, root_out=roots)


# Every read of the page's database fails from here on, as the read of a photo
# the engine no longer found did; a full load of a page ends it.
FAIL_READS = """
const fail = function () { throw new DOMException('The object can not be found here.', 'NotFoundError'); };
for (const kind of [IDBObjectStore, IDBIndex]) {
  for (const name of ['get', 'getAll', 'getAllKeys', 'getKey', 'openCursor', 'openKeyCursor', 'count']) kind.prototype[name] = fail;
}
"""


def case_failed_exports_say_why(options):
    """With the page's database reads failing, "Sicherung (JSON)" and
    "Artikelliste (CSV)" on the settings page and "CSV exportieren" in the
    journal each say why in the window's alert, and the download folder stays
    empty; once the page is loaded again the backup is saved."""
    roots = []

    def body(session):
        folder = roots[0] / "Heruntergeladen"
        session.load_demo_data()
        open_settings(session)
        session.script(FAIL_READS)
        for caption, prefix in (("Sicherung (JSON)", "Sicherung"), ("Artikelliste (CSV)", "CSV-Export")):
            button(session, caption)
            accept_alert(session, f"{prefix} fehlgeschlagen: Die Datei konnte nicht erstellt werden (NotFoundError).")

        session.open_route("/bewegungen")
        wait_for("the journal", lambda: "Auftrag 26-118" in session.script(FIGURES))
        session.script(FAIL_READS)
        button(session, "CSV exportieren")
        accept_alert(session, "CSV-Export fehlgeschlagen: Die Datei konnte nicht erstellt werden (NotFoundError).")
        time.sleep(2)  # a download the page had handed over would have begun by now
        saved = list(folder.iterdir()) if folder.is_dir() else []
        check(saved == [], f"the failed exports saved {saved}")

        session.open_route("/einstellungen")
        wait_for("the settings page", lambda: "Gefahrenzone" in session.script(FIGURES))
        document = json.loads(save_backup(session, roots[0]))
        check(len(document["articles"]) == 14, "the backup after the reload")

    with_session(options, body, root_out=roots)
