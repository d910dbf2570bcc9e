// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { article } from "./fixtures";
import { buildLabel, printLabel } from "./label";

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
  afterEach(() => vi.restoreAllMocks());

  function fakeWindow() {
    const written: string[] = [];
    const win = { document: { open: vi.fn(), write: (s: string) => written.push(s), close: vi.fn() } };
    const open = vi.spyOn(window, "open").mockReturnValue(win as unknown as Window);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    return { written, open, alert };
  }

  it("opens a 420 × 560 window with a 190 px QR code of the bare number", async () => {
    const { written, open } = fakeWindow();
    await printLabel(article({ artikelnummer: "K-4003", name: "Klebeband", lagerort: "Regal 1" }));
    expect(open).toHaveBeenCalledWith("", "_blank", "width=420,height=560");
    const dom = new DOMParser().parseFromString(written.join(""), "text/html");
    expect(dom.title).toBe("Etikett K-4003");
    const svg = dom.querySelector(".etikett > svg");
    expect(svg?.getAttribute("width")).toBe("190");
    expect(svg?.getAttribute("height")).toBe("190");
    expect(svg?.querySelectorAll("rect").length).toBeGreaterThan(20);
  });

  it("opens nothing and shows nothing for an empty article number", async () => {
    const { open, alert } = fakeWindow();
    await expect(printLabel(article({ artikelnummer: "" }))).resolves.toBeUndefined();
    expect(open).not.toHaveBeenCalled();
    expect(alert).not.toHaveBeenCalled();
  });
});
