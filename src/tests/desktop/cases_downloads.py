"""Desktop cases of the download bar: readable in both of the page's themes,
read from the screen's pixels, and the right reason for a folder that cannot
be written."""
import json
import struct
import subprocess
import zlib
from pathlib import Path

from desktop_e2e import (ADD_BUTTON, TITLE, Failure, Session, WebDriver, check, profile_environment, scratch_folder,
                         wait_for)
from cases_host import helper, near
from cases_window import logged_session

DARK_BG2, LIGHT_BG2 = (0x16, 0x1d, 0x28), (0xea, 0xed, 0xf1)  # --color-bg2 of each theme
DARK_BAD, LIGHT_BAD = (0xf8, 0x71, 0x71), (0xdc, 0x26, 0x26)  # --color-bad of each theme
DOWNLOAD = ("const a = document.createElement('a');"
            "a.href = URL.createObjectURL(new Blob(['Artikelnummer;Name'], {type: 'text/csv'}));"
            "a.download = 'bestand.csv'; document.body.appendChild(a); a.click(); a.remove();")


def read_png(path, rows):
    """The first `rows` pixel rows of an 8-bit, non-interlaced RGB or RGBA PNG
    (what the helper's screenshot writes), as lists of (r, g, b)."""
    data = Path(path).read_bytes()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is no PNG")
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunk = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            check(depth == 8 and colour in (2, 6) and interlace == 0, f"PNG kind {depth} {colour} {interlace}")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        at += 12 + length
    raw = zlib.decompressobj().decompress(idat, (width * channels + 1) * rows)
    stride, previous, out = width * channels, bytearray(width * channels), []
    for y in range(rows):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xff
            elif kind == 2:
                line[i] = (line[i] + up) & 0xff
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xff
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xff
        out.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return out


def luminance(colour):
    def channel(v):
        c = v / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def bar_on_screen(options, root, expected_background):
    """The download bar as the screen shows it: its background (the colour of
    its top rows) and the text colour that stands out most from it in the left
    half of the bar, where the message is written."""
    window = json.loads(helper(options, "describe", TITLE, "10").stdout)
    shot = root / "screen.png"
    taken = helper(options, "screenshot", str(shot))
    check(taken.returncode == 0, f"no screenshot: {taken.stderr}")
    pixels = read_png(shot, window["y"] + 120)
    x0, y0 = window["x"], window["y"]
    background = pixels[y0 + 2][x0 + window["width"] // 2]
    check(near(background, expected_background, 2), f"bar background {background}, not {expected_background}")
    rows = []
    for y in range(y0, y0 + 120):
        if not any(near(p, background, 2) for p in pixels[y][x0 + 2:x0 + 12]):
            break
        rows.append(pixels[y][x0:x0 + window["width"] // 2])
    check(len(rows) > 10, f"the bar is {len(rows)} rows high")
    text = max((p for row in rows for p in row), key=lambda p: contrast(p, background))
    return background, text


def themed(session, theme):
    toggle = ("//button[@title='Zum hellen Modus wechseln']" if theme == "light"
              else "//button[@title='Zum dunklen Modus wechseln']")
    wait_for("the theme switch", lambda: session.find_xpath(toggle, required=False))
    session.find_xpath(toggle, click=True)
    wait_for(f"the {theme} page", lambda: session.script(
        "return document.documentElement.getAttribute('data-theme') || 'dark'") == theme)


def case_download_bar_reads_in_both_themes(options):
    """A saved file and a failure, each in the dark and the light theme: the
    bar is drawn in the page's colours and its text stands out at least 4.5:1,
    as measured on the screen."""
    with scratch_folder() as root:
        env = profile_environment(root)
        binary, log = logged_session(options, root)
        folder = root / "Heruntergeladen"
        driver = WebDriver(options.webdriver, env)
        try:
            session = Session(driver, binary)
            try:
                session.wait_loaded()
                session.script(ADD_BUTTON, "e2e-download", DOWNLOAD)
                session.click("#e2e-download")
                wait_for("the report of the saved file", lambda: "download saved:" in log.read_text(errors="replace"),
                         timeout=15)
                seen = {}
                for theme, background in (("dark", DARK_BG2), ("light", LIGHT_BG2)):
                    if theme == "light":
                        themed(session, "light")
                    seen[f"saved, {theme}"] = wait_for(f"the bar in the {theme} theme", lambda: _try(
                        lambda: bar_on_screen(options, root, background)), timeout=10)

                # A file where the folder should be: the failure, in both themes.
                for p in folder.iterdir():
                    p.unlink()
                folder.rmdir()
                folder.write_text("kein Ordner")
                session.click("#e2e-download")
                wait_for("the report of the failure", lambda: "download failed:" in log.read_text(errors="replace"),
                         timeout=15)
                for theme, background in (("light", LIGHT_BAD), ("dark", DARK_BAD)):
                    if theme == "dark":
                        themed(session, "dark")
                    seen[f"failed, {theme}"] = wait_for(f"the failure in the {theme} theme", lambda: _try(
                        lambda: bar_on_screen(options, root, background)), timeout=10)
                low = {what: (bg, text, round(contrast(bg, text), 2)) for what, (bg, text) in seen.items()
                       if contrast(bg, text) < 4.5}
                check(not low, f"text below 4.5:1 on the bar: {low}")
            finally:
                session.end()
        finally:
            driver.close()


def _try(probe):
    try:
        return probe()
    except Failure:
        return None


def case_download_folder_not_writable(options):
    """An existing download folder nothing can be written into: the bar says
    the folder cannot be written, not that the data did not arrive."""
    with scratch_folder() as root:
        env = profile_environment(root)
        binary, log = logged_session(options, root)
        folder = root / "Heruntergeladen"
        folder.mkdir()
        # The tests run as root, whom permission bits do not stop: the
        # immutable attribute stops every new entry.
        locked = subprocess.run(["chattr", "+i", str(folder)], capture_output=True, text=True)
        check(locked.returncode == 0, f"chattr +i failed here: {locked.stderr}")
        try:
            driver = WebDriver(options.webdriver, env)
            try:
                session = Session(driver, binary)
                try:
                    session.wait_loaded()
                    session.script(ADD_BUTTON, "e2e-download", DOWNLOAD)
                    session.click("#e2e-download")
                    expected = f"\u201ebestand.csv\u201c wurde nicht gespeichert: In den Ordner {folder} lässt sich " \
                               "nicht schreiben."
                    try:
                        wait_for("the report of the folder", lambda: expected in log.read_text(errors="replace"),
                                 timeout=15)
                    except Failure as failure:
                        raise Failure(f"{failure}; the log:\n{log.read_text(errors='replace')}")
                    wait_for("the bar to turn red", lambda: _try(lambda: bar_on_screen(options, root, DARK_BAD)),
                             timeout=10)
                    check(list(folder.iterdir()) == [], f"the folder holds {list(folder.iterdir())}")
                finally:
                    session.end()
            finally:
                driver.close()
        finally:
            subprocess.run(["chattr", "-i", str(folder)])
