"""Desktop cases of the file chooser the page's file inputs open in the product:
the input's accepted types first, "Alle Dateien" beside them, and all of it on
a small screen. A GTK module of the tests (kistenbote-file-chooser-probe)
reports each chooser's filters."""
import json
import subprocess
import time
from pathlib import Path

from desktop_e2e import TITLE, check, profile_environment, scratch_folder, wait_for
from cases_host import drive, helper, stop_all
from cases_small_screen import SMALL, close_main, describe, inside, on, own_display
from cases_window import PATH, RECT, SETTINGS_LINK, click_at, open_route

ARTICLE_NAMES = """
const done = arguments[0], open = indexedDB.open('kistenwart');
open.onsuccess = () => {
  const read = open.result.transaction('articles').objectStore('articles').getAll();
  read.onsuccess = () => { open.result.close(); done(read.result.map(a => a.name)); };
};
"""
RESTORE = "//button[normalize-space()='Sicherung wiederherstellen']"
CSV_IMPORT = "//button[normalize-space()='Artikel aus CSV importieren']"


def choosers(log):
    text = log.read_text(errors="replace") if log.exists() else ""
    return [json.loads(line.split("file chooser: ", 1)[1]) for line in text.splitlines() if "file chooser: " in line]


def case_file_chooser_offers_the_accepted_types(options):
    """The restore offers "*.json" files, the CSV import "*.csv, *.txt", each
    chosen at the start and with "Alle Dateien" beside it; a file picked in
    the chooser reaches the page (the CSV import adds its article, the first
    one of an empty profile)."""
    probe = Path(options.close_window).parent / "kistenbote-file-chooser-probe.so"
    check(probe.is_file(), f"no {probe}")
    with scratch_folder() as root:
        env = profile_environment(root)
        where = {}

        def measure(session, driver):
            where["settings"] = session.script(RECT, SETTINGS_LINK)
            open_route(session, "/einstellungen", "button")
            wait_for("the data card", lambda: session.find_xpath(RESTORE, required=False))
            where["restore"] = session.script(RECT, RESTORE)
            where["csv"] = session.script(RECT, CSV_IMPORT)
            session.script("location.href = '/dashboard'")
            wait_for("the dashboard", lambda: session.script(PATH) == "/dashboard")
            session.close_window()
        drive(options, env, measure)
        check(all(where.get(k) and where[k][1] < 800 for k in ("settings", "restore", "csv")),
              f"buttons not found in the window: {where}")

        log = root / "product.log"
        csv = root / "artikel.csv"
        csv.write_bytes("Artikelnummer;Name;Sektion;Menge;Einheit\r\nE2E-7;Aus dem Dateidialog;Test;3;Stück\r\n"
                        .encode())
        chooser_env = {**env, "GTK_MODULES": str(probe), "KISTENBOTE_PROBE_CHOOSE": f"2:{csv}"}
        with open(log, "wb") as sink:
            program = subprocess.Popen([options.product], env=chooser_env, stdout=sink, stderr=subprocess.STDOUT)
        try:
            check(helper(options, "describe", TITLE, "30").returncode == 0, "the product window did not open")
            time.sleep(3)  # the dashboard paints
            click_at(options, where["settings"])
            time.sleep(3)
            expected = (("restore", ["Passende Dateien (*.json)", "Alle Dateien"], "*.[jJ][sS][oO][nN]"),
                        ("csv", ["Passende Dateien (*.csv, *.txt)", "Alle Dateien"], "*.[cC][sS][vV]"))
            for count, (button, names, pattern) in enumerate(expected, start=1):
                click_at(options, where[button])
                shown = wait_for(f"the chooser of {button}", lambda: len(choosers(log)) >= count and choosers(log),
                                 timeout=15)[count - 1]
                check([f["name"] for f in shown["filters"]] == names, f"{button}: filters {shown}")
                check(shown["current"] == names[0], f"{button}: the chooser starts with {shown['current']}")
                check(pattern in shown["filters"][0]["rules"] and "'*'" in shown["filters"][1]["rules"],
                      f"{button}: rules {shown}")
                wait_for("the chooser to close", lambda: helper(options, "count", "Datei auswählen").stdout.strip()
                         == "0", timeout=10)
                time.sleep(1)
            time.sleep(2)  # the import writes
        finally:
            codes = stop_all([program], options)
        check(codes == [0], f"product exit codes {codes}; log:\n{log.read_text(errors='replace')}")

        def read(session, driver):
            names = session.async_script(ARTICLE_NAMES)
            check("Aus dem Dateidialog" in names, f"the chosen file did not reach the page: {names}")
        drive(options, env, read)


# Run in the product's page by the probe: two file inputs of the case's own
# and the buttons that open their choosers, at fixed points of the view, and a
# script's click on the .json input without any user activation.
PAGE_SCRIPT = """
await new Promise((done) => setTimeout(done, 1500)); // the page has hydrated
const at = (el, top) => { el.style = `position:fixed;top:${top}px;left:0;z-index:99999;width:200px;height:40px`;
                          document.body.appendChild(el); return el; };
const input = (accept) => { const i = document.createElement('input'); i.type = 'file'; i.accept = accept; return i; };
const json = at(input('.json'), 0), png = at(input('image/png'), 200);
png.style.display = 'none';
for (const [top, run] of [[60, () => png.showPicker()], [120, () => json.click()]]) {
  const b = document.createElement('button');
  b.textContent = 'Datei';
  b.onclick = run;
  at(b, top);
}
// The user's first click on the .json input: the page cancels it and opens the other chooser.
let diverted = false;
json.addEventListener('click', (event) => {
  if (!event.isTrusted || diverted) return;
  diverted = true;
  event.preventDefault();
  png.showPicker();
});
json.click();
return 'ready';
"""
JSON_INPUT, PICKER_BUTTON, CLICK_BUTTON = (100, 20), (100, 80), (100, 140)
JSON_FILTERS = ["Passende Dateien (*.json)", "Alle Dateien"]
PNG_FILTERS = ["Passende Dateien (image/png)", "Alle Dateien"]


def case_file_chooser_note_is_the_users(options):
    """The accepted types a chooser offers come from the user's own activation
    of the input it opens for: a script's click on another input, or a click on
    it the page cancelled, never labels a chooser; a button that clicks its
    hidden input does."""
    probe = Path(options.close_window).parent / "kistenbote-file-chooser-probe.so"
    check(probe.is_file(), f"no {probe}")
    with scratch_folder() as root:
        script = root / "page-script.js"
        script.write_text(PAGE_SCRIPT)
        env = {**profile_environment(root), "GTK_MODULES": str(probe), "KISTENBOTE_PROBE_PAGE_SCRIPT": str(script)}
        log = root / "product.log"
        with open(log, "wb") as sink:
            program = subprocess.Popen([options.product], env=env, stdout=sink, stderr=subprocess.STDOUT)
        try:
            wait_for("the page script", lambda: "page script: ready" in log.read_text(errors="replace"), timeout=30)

            def offered(point, count):
                click_at(options, point)
                shown = wait_for(f"chooser {count}", lambda: len(choosers(log)) >= count and choosers(log),
                                 timeout=15)[count - 1]
                wait_for("the chooser to close", lambda: helper(options, "count", "Datei auswählen").stdout.strip()
                         == "0", timeout=10)
                time.sleep(0.5)
                return [f["name"] for f in shown["filters"]]

            check(offered(PICKER_BUTTON, 1) == PNG_FILTERS, f"after a script's click: {choosers(log)}")
            check(offered(JSON_INPUT, 2) == PNG_FILTERS, f"after a cancelled click: {choosers(log)}")
            check(offered(CLICK_BUTTON, 3) == JSON_FILTERS, f"a button's click on its input: {choosers(log)}")
            check(len(choosers(log)) == 3, f"choosers {choosers(log)}")
        finally:
            codes = stop_all([program], options)
        check(codes == [0], f"product exit codes {codes}; log:\n{log.read_text(errors='replace')}")


# A file input of the case's own at a fixed point of the view.
ONE_INPUT = """
await new Promise((done) => setTimeout(done, 1500)); // the page has hydrated
const i = document.createElement('input');
i.type = 'file';
i.accept = '.json';
i.style = 'position:fixed;top:0;left:0;z-index:99999;width:200px;height:40px';
document.body.appendChild(i);
return 'ready';
"""


def case_file_chooser_fits_a_small_screen(options):
    """On 1024 x 768 without a window manager the file chooser opens inside the
    screen, with its buttons, and Escape closes it (the main window goes on)."""
    probe = Path(options.close_window).parent / "kistenbote-file-chooser-probe.so"
    check(probe.is_file(), f"no {probe}")
    with scratch_folder() as root, own_display(*SMALL) as display:
        script = root / "page-script.js"
        script.write_text(ONE_INPUT)
        env = {**profile_environment(root), "DISPLAY": display, "GTK_MODULES": str(probe),
               "KISTENBOTE_PROBE_PAGE_SCRIPT": str(script), "KISTENBOTE_PROBE_LEAVE_OPEN": "1"}
        log = root / "product.log"
        with open(log, "wb") as sink:
            program = subprocess.Popen([options.product], env=env, stdout=sink, stderr=subprocess.STDOUT)
        try:
            wait_for("the page script", lambda: "page script: ready" in log.read_text(errors="replace"), timeout=30)
            main = describe(options, env, TITLE)
            on(env, "xdotool", "mousemove", str(main["x"] + 100), str(main["y"] + 20), "click", "1")
            wait_for("the chooser", lambda: choosers(log), timeout=15)
            time.sleep(1)  # it has taken its size
            chooser = describe(options, env, "Datei auswählen")
            check(inside(chooser, SMALL), f"the chooser reaches off the screen: {chooser}")
            on(env, "xdotool", "key", "Escape")
            wait_for("the chooser to close on Escape",
                     lambda: on(env, options.close_window, "count", "Datei auswählen").stdout.strip() == "0",
                     timeout=10)
        finally:
            code = close_main(options, env, program)
        check(code == 0, f"exit code {code}; log:\n{log.read_text(errors='replace')}")
