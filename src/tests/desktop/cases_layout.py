"""Desktop cases of how the page's text is drawn in the real window."""
import base64
import os
import struct
import zlib
from pathlib import Path

from desktop_e2e import Failure, check, wait_for, with_session
from cases_pages import ROWS, SEARCH, SPY_ON_PRINT_WINDOWS, load_demo_and_open_articles

# The case brings its fonts: which one serves "Arial" otherwise depends on the
# packages a machine has (with fonts-liberation2 it is one without the ligature).
LIGATURE_FONTS = Path(__file__).with_name("ligature-fonts.conf")

NAME = "Lieferschein Nr. 5"
IMPRINT = "[USt-IdNr. eintragen oder Absatz entfernen]"

# The width of a text as the window draws it in the page's own style, in the
# place where the page shows it (the deepest element holding exactly that
# text), beside the same text there with the font's standard ligatures forced
# off and forced on. Copies beside the original, so a line break in the
# original does not change the figure.
DRAWN = """
const [text, inPrintWindow] = arguments;
const doc = inPrintWindow ? window.__kbWindows[0].document : document;
const holder = [...doc.body.querySelectorAll('*')].reverse().find(e => e.textContent.trim() === text);
if (!holder) return null;
const width = (ligatures) => {
  const span = doc.createElement('span');
  span.textContent = text;
  span.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;'
    + (ligatures ? 'font-variant-ligatures:' + ligatures : '');
  holder.appendChild(span);
  const w = span.getBoundingClientRect().width;
  span.remove();
  return w;
};
return {asDrawn: width(''), off: width('none'), on: width('common-ligatures'),
        font: getComputedStyle(holder).fontFamily};
"""


def screen_part(session, box):
    """The pixels of the window's screenshot inside box (left, top, right,
    bottom in CSS pixels at scale 1), as one bytes object per row."""
    data = base64.b64decode(session.driver.call("GET", f"/session/{session.id}/screenshot")["value"])
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is no PNG")
    pos, packed = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            packed += chunk
        pos += 12 + length
    check(depth == 8 and colour in (2, 6) and not interlace, f"screenshot format {depth}, {colour}, {interlace}")
    step = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(packed), width * step
    left, top, right, bottom = (int(v) for v in box)
    prev, rows = bytearray(stride), []
    for y in range(min(bottom, height)):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride) if kind else ():
            a = line[i - step] if i >= step else 0
            b, c = prev[i], (prev[i - step] if i >= step else 0)
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            else:
                guess = a + b - c
                pa, pb, pc = abs(guess - a), abs(guess - b), abs(guess - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if y >= top:
            rows.append(bytes(line[left * step:right * step]))
        prev = line
    return rows


# The text area of a field: inside its padding, so neither border nor focus ring counts.
TEXT_BOX = """
const e = document.querySelector(arguments[0]), r = e.getBoundingClientRect(), s = getComputedStyle(e);
return [r.left + parseFloat(s.paddingLeft), r.top + 2, r.right - parseFloat(s.paddingRight), r.bottom - 2,
        devicePixelRatio];
"""


def case_nr_shows_as_typed(options):
    """A sans font whose standard ligature turns "Nr." into "№" (the one that
    stands in for Arial on many desktops) must not do so in the page: the
    imprint, a user's article name in the table and in the search field, and
    the same name on a printed label are drawn as with ligatures off."""
    def same_as_typed(session, where, text, in_print_window=False):
        drawn = wait_for(f"{text!r} on {where}", lambda: session.script(DRAWN, text, in_print_window))
        if abs(drawn["on"] - drawn["off"]) < 0.5:
            raise Failure(f"{where}: the font here ({drawn['font']}) has no ligature for {text!r}, so this case "
                          f"shows nothing; it needs Nimbus Sans ({LIGATURE_FONTS.name}; Debian: fonts-urw-base35): "
                          f"{drawn}")
        check(abs(drawn["asDrawn"] - drawn["off"]) < 0.05,
              f"{where}: {text!r} is drawn {drawn['asDrawn']:.2f} px wide, {drawn['off']:.2f} px as typed"
              f" and {drawn['on']:.2f} px with ligatures: {drawn}")

    def body(session):
        load_demo_and_open_articles(session)
        session.find_xpath("//button[normalize-space()='Neuer Artikel']", click=True)
        session.send_keys(session.find_css("#af-nummer"), "LS-5")
        session.send_keys(session.find_css("#af-name"), NAME + "\ue007")
        wait_for("the new article", lambda: "LS-5" in session.script(ROWS))
        same_as_typed(session, "the article table", NAME)

        # A field draws its own text: compare pictures of it, with the page's
        # style and with ligatures forced off.
        session.send_keys(session.find_css(SEARCH), NAME)
        wait_for("the list filtered", lambda: "R-1001" not in session.script(ROWS))
        session.script("document.activeElement.blur()")
        *box, scale = session.script(TEXT_BOX, SEARCH)
        check(scale == 1, f"device pixel ratio {scale}")
        typed = wait_for("a still picture of the search field", lambda: (lambda a, b: a == b and a)(
            screen_part(session, box), screen_part(session, box)))
        check(any(len(set(row)) > 1 for row in typed), "the search field shows no text")
        session.script("document.querySelector(arguments[0]).style.fontVariantLigatures = 'none'", SEARCH)
        check(screen_part(session, box) == typed, f"the search field draws {NAME!r} with a ligature")

        session.find_xpath("//td[normalize-space()='LS-5']", click=True)
        button = "//button[normalize-space()='Etikett drucken']"
        wait_for("the detail view", lambda: session.find_xpath(button, required=False))
        session.script(SPY_ON_PRINT_WINDOWS)
        session.find_xpath(button, click=True)
        wait_for("the label window", lambda: session.script(
            "const w = (window.__kbWindows || [])[0]; return !!w && !!w.document.querySelector('.etikett svg')"),
            timeout=15)
        same_as_typed(session, "the printed label", NAME, in_print_window=True)
        session.script("window.__kbWindows[0].close()")

        session.script("location.href = '/impressum'")
        same_as_typed(session, "the imprint", IMPRINT)
    # This process runs this one case: the program and its web process inherit it.
    os.environ["FONTCONFIG_FILE"] = str(LIGATURE_FONTS)
    with_session(options, body)
