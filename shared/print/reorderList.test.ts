// @vitest-environment jsdom
import { describe, expect, it, vi, afterEach } from "vitest";
import { article } from "./fixtures";
import { buildReorderList, printReorderList } from "./reorderList";

const NBSP_FREE = (s: string | null | undefined) => (s ?? "").trim();

function parse(body: string) {
  return new DOMParser().parseFromString(`<!doctype html><body>${body}</body>`, "text/html");
}

function rows(body: string): string[][] {
  return [...parse(body).querySelectorAll("tbody tr")].map((tr) =>
    [...tr.querySelectorAll("td")].map((td) => NBSP_FREE(td.textContent)),
  );
}

describe("buildReorderList", () => {
  const names = new Map([
    [1, "Schrauben"],
    [2, "Holz & <Platten>"],
  ]);

  it("writes one row of seven cells per article, in the given order", () => {
    const doc = buildReorderList(
      [
        article({ id: 9, artikelnummer: "R-1", name: "Dübel", notiz: "nur 8 mm", sectionId: 2, menge: 12, mindestbestand: 15, lagerort: "Regal 3" }),
        article({ id: 2, artikelnummer: "R-2", name: "Leim", sectionId: 7, menge: 1234.5, mindestbestand: null, einheit: "Liter" }),
      ],
      names,
      "Montag, 14. Dezember 2026",
    );
    expect(doc.title).toBe("Bestellliste");
    expect(rows(doc.body)).toEqual([
      ["R-1", "Dübelnur 8 mm", "Holz & <Platten>", "12 Stück", "15 Stück", "18 Stück", "Regal 3"],
      // section missing from the map → empty; no minimum → "–" and quantity 0
      ["R-2", "Leim", "", "1.234,5 Liter", "–", "0 Liter", ""],
    ]);
    const [first, second] = parse(doc.body).querySelectorAll("tbody tr");
    expect(first.children[1].innerHTML).toBe('Dübel<br><small style="color:#666">nur 8 mm</small>');
    expect(first.children[5].innerHTML).toBe("<b>18 Stück</b>");
    expect(second.children[1].querySelector("br, small")).toBeNull();
  });

  it("right-aligns stock, minimum and order quantity in header and body", () => {
    const dom = parse(buildReorderList([article({ mindestbestand: 1 })], names, "x").body);
    const headers = [...dom.querySelectorAll("thead th")];
    expect(headers.map((th) => th.textContent)).toEqual([
      "Artikelnr.", "Artikel", "Sektion", "Bestand", "Mindestbestand", "Bestellmenge", "Lagerort",
    ]);
    const rightAligned = (cells: Element[]) => cells.map((c) => c.classList.contains("r"));
    const expected = [false, false, false, true, true, true, false];
    expect(rightAligned(headers)).toEqual(expected);
    expect(rightAligned([...dom.querySelectorAll("tbody td")])).toEqual(expected);
  });

  it("escapes record texts so they print as text", () => {
    const evil = `<img src=x onerror="alert(1)">&'`;
    const doc = buildReorderList(
      [article({ artikelnummer: evil, name: evil, notiz: evil, einheit: evil, lagerort: evil, sectionId: 2, mindestbestand: 1 })],
      names,
      "x",
    );
    expect(doc.body).not.toContain("<img");
    expect(doc.body).toContain("&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&amp;'");
    const dom = parse(doc.body);
    expect(dom.querySelectorAll("img")).toHaveLength(0);
    const [nr, name, section, stock, , , ort] = rows(doc.body)[0];
    expect([nr, ort]).toEqual([evil, evil]);
    expect(name).toBe(evil + evil);
    expect(section).toBe("Holz & <Platten>");
    expect(stock).toBe(`0 ${evil}`);
  });

  it("states date and count in the sub line; an empty list keeps an empty table", () => {
    const doc = buildReorderList([], names, "Montag, 14. Dezember 2026");
    const dom = parse(doc.body);
    expect(dom.querySelector("h1")?.textContent).toBe("Bestellliste");
    expect(dom.querySelector("p.sub")?.textContent).toBe(
      "Kistenbote · Montag, 14. Dezember 2026 · 0 Artikel unter Mindestbestand (Vorschlag: Auffüllen auf das Doppelte des Mindestbestands)",
    );
    expect(dom.querySelector("tbody")?.children).toHaveLength(0);
  });
});

describe("printReorderList", () => {
  afterEach(() => vi.restoreAllMocks());

  it("opens an 820 × 900 window with today's date in the sub line", () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 14, 9, 30), toFake: ["Date"] });
    const written: string[] = [];
    const fake = { document: { open: vi.fn(), write: (s: string) => written.push(s), close: vi.fn() } };
    const open = vi.spyOn(window, "open").mockReturnValue(fake as unknown as Window);
    printReorderList([article({ mindestbestand: 2 })], new Map());
    vi.useRealTimers();
    expect(open).toHaveBeenCalledWith("", "_blank", "width=820,height=900");
    expect(written.join("")).toContain("Kistenbote · Montag, 14. Dezember 2026 · 1 Artikel unter");
  });
});
