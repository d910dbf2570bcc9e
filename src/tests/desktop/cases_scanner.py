"""Desktop window cases for the camera scanner and the purchasing page: its
print, and its list after a booking made elsewhere."""
from desktop_e2e import check, wait_for, with_session

SCANNER_STATE = """
const dlg = [...document.querySelectorAll('[role=dialog]')]
  .find(d => (d.querySelector('h2') || {}).textContent === 'Barcode scannen');
if (!dlg) return {open: false};
const video = dlg.querySelector('video');
return {open: true, text: dlg.innerText,
        playing: !!video && !video.paused && video.videoWidth > 0,
        video: !!video};
"""

TIP = "Tipp: Ein USB-Barcode-Scanner funktioniert ohne Kamera direkt im Suchfeld."


# Without any camera device the desktop window's request fails with an
# OverconstrainedError ("Invalid constraint"); the dialog says it in German.
NO_CAMERA = "Keine passende Kamera gefunden. " + TIP


def case_scanner_ends_in_message_or_video(options):
    """The camera request in the real window: without a camera device (Xvfb) it
    must end in the dialog's German message; with one, in a playing picture; never hang."""
    def body(session):
        session.script("location.href = '/artikel'")
        scan = "//button[normalize-space()='Scannen']"
        wait_for("the articles page", lambda: session.find_xpath(scan, required=False))
        session.find_xpath(scan, click=True)
        wait_for("the scanner dialog", lambda: session.script(SCANNER_STATE)["open"])

        def settled():
            state = session.script(SCANNER_STATE)
            return state if state["playing"] or TIP in state["text"] else None
        state = wait_for("an error message or a playing camera", settled, timeout=20)
        if not state["playing"]:
            text = state["text"].replace("Barcode scannen", "", 1).strip()
            check(text == NO_CAMERA, f"scanner message: {text!r}")
            check(not state["video"], "a video is shown beside the message")
        session.find_xpath("//div[@role='dialog']//button[@aria-label='Schließen']", click=True)
        wait_for("the scanner to close", lambda: not session.script(SCANNER_STATE)["open"])
        search = session.script("return document.querySelector(\"input[placeholder^='Suchen oder Barcode']\").value")
        check(search == "", f"search field after closing: {search!r}")
    with_session(options, body)


def case_purchase_orders_open_on_click(options):
    """The print window opens from the click itself; the desktop window refuses one opened later."""
    def body(session):
        session.load_demo_data()
        session.script("location.href = '/einkauf'")
        button = "//button[starts-with(normalize-space(), 'Bestellungen drucken')]"
        wait_for("four positions", lambda: "(4)" in (session.script(
            "const b=[...document.querySelectorAll('button')].find(b=>b.textContent.startsWith('Bestellungen drucken'));"
            "return b ? b.textContent : ''") or ""))
        # No print dialog under the test: the window's print is replaced before the document is written.
        session.script("const open = window.open; window.__opened = 0;"
                       "window.open = function (...a) { const w = open.apply(this, a);"
                       " if (w) { window.__opened++; w.print = () => {}; } return w; };")
        main = session.handles()
        session.find_xpath(button, click=True)
        check(session.script("return window.__opened") == 1, "no print window came back from window.open")
        handles = wait_for("the purchase-order window", lambda: [h for h in session.handles() if h not in main],
                           timeout=15)
        session.switch_to(handles[0])
        heads = wait_for("the supplier headings", lambda: session.script(
            "return [...document.querySelectorAll('h2')].map(h => h.textContent)"))
        check(heads == ["Bestellung an: Kunststoff-Nord GmbH", "Bestellung an: Stahlhandel Quarnholt",
                        "Bestellung an: Vessler"], f"purchase orders: {heads}")
        session.close_window()
        session.switch_to(main[0])
    with_session(options, body)


SUGGESTED = "return [...document.querySelectorAll('main tbody tr')].map(r => r.querySelectorAll('td')[1].lastChild.textContent)"


def case_purchasing_after_a_booking_elsewhere(options):
    """The suggestions computed in the real window; a withdrawal booked on the
    articles page shows when the page is opened again from the sidebar."""
    def body(session):
        session.load_demo_data()
        session.script("location.href = '/einkauf'")
        wait_for("the four demo suggestions",
                 lambda: session.script(SUGGESTED) == ["R-1002", "P-2002", "E-3003", "K-4003"])
        session.find_xpath("//a[normalize-space()='Artikel']", click=True)
        search = wait_for("the article search", lambda: session.find_css("input[placeholder^='Suchen oder Barcode']", required=False))
        session.send_keys(search, "r-1001\ue007")
        quantity = wait_for("the withdrawal dialog", lambda: session.find_css("#buchung-menge", required=False))
        session.send_keys(quantity, "30")
        session.find_xpath("//button[@type='submit' and normalize-space()='Buchen']", click=True)
        wait_for("the dialog to close", lambda: not session.find_css("#buchung-menge", required=False))
        session.find_xpath("//a[normalize-space()='Einkauf']", click=True)
        # 6 m left, below the minimum of 15: refilled to twice the minimum.
        wait_for("R-1001 at the top", lambda: session.script(SUGGESTED) == ["R-1001", "R-1002", "P-2002", "E-3003", "K-4003"])
        value = session.script("return document.querySelector(\"input[aria-label='Bestellmenge R-1001']\").value")
        check(value == "24", f"R-1001's quantity {value!r}")
    with_session(options, body)
