// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { buildPrintHtml, escapeHtml, openPrintWindow, POPUP_BLOCKED_MESSAGE, PRINT_STYLE } from "./window";

describe("escapeHtml", () => {
  it.each([
    ["&", "&amp;"],
    ["<", "&lt;"],
    [">", "&gt;"],
    ['"', "&quot;"],
    ["'", "'"],
    ["&amp;", "&amp;amp;"],
    ['Holz & "Platten" <18 mm>', "Holz &amp; &quot;Platten&quot; &lt;18 mm&gt;"],
    ["Müller’s · Maße m²", "Müller’s · Maße m²"],
    ["", ""],
  ])("%j → %j", (input, want) => {
    expect(escapeHtml(input)).toBe(want);
  });
});

describe("buildPrintHtml", () => {
  it("frames the body with doctype, escaped title, the print style and a print-on-load script", () => {
    const html = buildPrintHtml('Etikett <A&"1">', "<p>Körper</p>");
    expect(html.startsWith("<!doctype html>")).toBe(true);
    const dom = new DOMParser().parseFromString(html, "text/html");
    expect(dom.documentElement.lang).toBe("de");
    expect(dom.querySelector("meta")?.getAttribute("charset")).toBe("utf-8");
    expect(dom.title).toBe('Etikett <A&"1">');
    expect(dom.querySelector("style")?.textContent?.trim()).toBe(PRINT_STYLE);
    const body = dom.body;
    expect(body.firstElementChild?.outerHTML).toBe("<p>Körper</p>");
    const scripts = body.querySelectorAll("script");
    expect(scripts).toHaveLength(1);
    expect(body.lastElementChild).toBe(scripts[0]);
  });

  it("prints once the load event fires", () => {
    const html = buildPrintHtml("t", "");
    const script = new DOMParser().parseFromString(html, "text/html").querySelector("script")!.textContent!;
    const listeners: Record<string, () => void> = {};
    const fakeWindow = { print: vi.fn(), addEventListener: (type: string, fn: () => void) => (listeners[type] = fn) };
    new Function("window", script)(fakeWindow);
    expect(fakeWindow.print).not.toHaveBeenCalled();
    listeners.load();
    expect(fakeWindow.print).toHaveBeenCalledTimes(1);
  });

  it("prints text without standard ligatures, so no font draws \"Nr.\" as \"№\"", () => {
    const body = PRINT_STYLE.split("\n").find((rule) => rule.startsWith("body{"));
    expect(body).toContain("font-variant-ligatures:no-common-ligatures");
  });

  it("carries exactly the eleven print rules", () => {
    const selectors = PRINT_STYLE.split("\n").map((rule) => rule.slice(0, rule.indexOf("{")));
    expect(selectors).toEqual(["body", "h1", ".sub", "table", "th,td", "th", ".r", ".etikett", ".nr", ".name", ".ort"]);
    expect(PRINT_STYLE).not.toMatch(/@page|@media|page-break/);
  });
});

describe("openPrintWindow", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    { args: [] as number[], features: "width=820,height=900" },
    { args: [420, 560], features: "width=420,height=560" },
  ])("asks for a blank window with $features and writes the whole document once", ({ args, features }) => {
    const doc = { open: vi.fn(), write: vi.fn(), close: vi.fn() };
    const open = vi.spyOn(window, "open").mockReturnValue({ document: doc } as unknown as Window);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    openPrintWindow("Bestellliste", "<h1>x</h1>", ...args);
    expect(open).toHaveBeenCalledWith("", "_blank", features);
    expect(doc.write).toHaveBeenCalledTimes(1);
    expect(doc.write).toHaveBeenCalledWith(buildPrintHtml("Bestellliste", "<h1>x</h1>"));
    expect(doc.close).toHaveBeenCalledTimes(1);
    expect(alert).not.toHaveBeenCalled();
  });

  it("alerts the popup-blocker message when no window comes back", () => {
    vi.spyOn(window, "open").mockReturnValue(null);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    openPrintWindow("Bestellliste", "");
    expect(alert).toHaveBeenCalledWith(POPUP_BLOCKED_MESSAGE);
    expect(POPUP_BLOCKED_MESSAGE).toBe(
      "Das Druckfenster wurde vom Popup-Blocker verhindert – bitte Popups für Kistenbote erlauben.",
    );
  });
});
