// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { article } from "./fixtures";
import { buildLabel } from "./label";
import { POPUP_BLOCKED_MESSAGE } from "./window";

function parse(body: string) {
  return new DOMParser().parseFromString(`<!doctype html><body>${body}</body>`, "text/html");
}

describe("buildLabel", () => {
  it.each([
    { lagerort: "Regal 3 / Fach 2", blocks: ["svg", "nr", "name", "ort"] },
    { lagerort: "", blocks: ["svg", "nr", "name"] },
  ])("storage location $lagerort → blocks $blocks", ({ lagerort, blocks }) => {
    const doc = buildLabel(article({ artikelnummer: "E-3003", name: "Kabel", lagerort }), "<svg></svg>");
    expect(doc.title).toBe("Etikett E-3003");
    const etikett = parse(doc.body).body.querySelector(".etikett")!;
    expect([...etikett.children].map((c) => (c.tagName === "svg" ? "svg" : c.className))).toEqual(blocks);
    expect(etikett.querySelector(".nr")?.textContent).toBe("E-3003");
  });

  it("escapes number, name and storage location but not the QR markup", () => {
    const evil = `<b>"x&y"</b>'`;
    const doc = buildLabel(article({ artikelnummer: evil, name: evil, lagerort: evil }), '<svg width="190"></svg>');
    const dom = parse(doc.body);
    expect(dom.querySelectorAll("b")).toHaveLength(0);
    expect(dom.querySelector("svg")?.getAttribute("width")).toBe("190");
    expect([".nr", ".name", ".ort"].map((s) => dom.querySelector(s)?.textContent)).toEqual([evil, evil, evil]);
  });
});

describe("printLabel", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.doUnmock("@zxing/browser");
  });

  function fakeWindow(refuse = false) {
    const written: string[] = [];
    const win = { closed: false, close: vi.fn(), document: { open: vi.fn(), write: (s: string) => written.push(s), close: vi.fn() } };
    win.close.mockImplementation(() => (win.closed = true));
    const open = vi.spyOn(window, "open").mockReturnValue(refuse ? null : (win as unknown as Window));
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    return { win, written, open, alert };
  }

  // A fresh module each time: the first label of a run is the one that loads the writer.
  async function freshPrintLabel() {
    vi.resetModules();
    return (await import("./label")).printLabel;
  }

  it("opens the window before the writer has loaded, then writes a 190 px QR code of the bare number", async () => {
    const printLabel = await freshPrintLabel();
    const { written, open, win } = fakeWindow();
    const done = printLabel(article({ artikelnummer: "K-4003", name: "Klebeband", lagerort: "Regal 1" }));
    // Still inside the click: the window is asked for before anything is awaited.
    expect(open).toHaveBeenCalledWith("", "_blank", "width=420,height=560");
    expect(written).toEqual([]);
    await done;
    expect(win.close).not.toHaveBeenCalled();
    const dom = new DOMParser().parseFromString(written.join(""), "text/html");
    expect(dom.title).toBe("Etikett K-4003");
    const svg = dom.querySelector(".etikett > svg");
    expect(svg?.getAttribute("width")).toBe("190");
    expect(svg?.getAttribute("height")).toBe("190");
    expect(svg?.querySelectorAll("rect").length).toBeGreaterThan(20);
  });

  it("writes a later label synchronously once the writer is loaded", async () => {
    const printLabel = await freshPrintLabel();
    fakeWindow();
    await printLabel(article({ artikelnummer: "A-1" }));
    vi.restoreAllMocks();
    const { written } = fakeWindow();
    void printLabel(article({ artikelnummer: "A-2" }));
    expect(written.join("")).toContain('<div class="nr">A-2</div>');
  });

  it.each([
    { case: "an empty article number", nummer: "", opened: false, closed: false },
    // Beyond what a QR code holds: the writer refuses it after the window opened.
    { case: "content the writer refuses", nummer: "9".repeat(8000), opened: true, closed: true },
  ])("$case leaves no window and shows nothing", async ({ nummer, opened, closed }) => {
    const printLabel = await freshPrintLabel();
    const { open, alert, win, written } = fakeWindow();
    await expect(printLabel(article({ artikelnummer: nummer }))).resolves.toBeUndefined();
    expect(open).toHaveBeenCalledTimes(opened ? 1 : 0);
    expect(win.close).toHaveBeenCalledTimes(closed ? 1 : 0);
    expect(written).toEqual([]);
    expect(alert).not.toHaveBeenCalled();
  });

  it("closes its window again when the writer cannot be loaded, and loads it on the next label", async () => {
    vi.doMock("@zxing/browser", () => {
      throw new Error("chunk failed");
    });
    const printLabel = await freshPrintLabel();
    const first = fakeWindow();
    await expect(printLabel(article())).resolves.toBeUndefined();
    expect(first.win.close).toHaveBeenCalledTimes(1);
    expect(first.written).toEqual([]);
    expect(first.alert).not.toHaveBeenCalled();

    vi.doUnmock("@zxing/browser");
    vi.restoreAllMocks();
    const second = fakeWindow();
    await printLabel(article({ artikelnummer: "A-7" }));
    expect(second.written.join("")).toContain('<div class="nr">A-7</div>');
  });

  it("leaves a window alone that the user closed while the writer loaded", async () => {
    const printLabel = await freshPrintLabel();
    const { win, written } = fakeWindow();
    const done = printLabel(article());
    win.closed = true;
    await expect(done).resolves.toBeUndefined();
    expect(written).toEqual([]);
  });

  it("shows the popup-blocker message once when the window is refused, and loads nothing", async () => {
    const printLabel = await freshPrintLabel();
    const { alert } = fakeWindow(true);
    await expect(printLabel(article())).resolves.toBeUndefined();
    expect(alert).toHaveBeenCalledTimes(1);
    expect(alert).toHaveBeenCalledWith(POPUP_BLOCKED_MESSAGE);
  });
});
