// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { position } from "./fixtures";
import { buildPurchaseOrders, groupBySupplier, NO_SUPPLIER } from "./purchaseOrders";

const text = (el: Element | null | undefined) => (el?.textContent ?? "").replace(/\u00a0/g, " ").trim();

function parse(body: string) {
  return new DOMParser().parseFromString(`<!doctype html><body>${body}</body>`, "text/html");
}

describe("groupBySupplier", () => {
  it.each([
    {
      case: "blanks around a name join the trimmed group",
      suppliers: ["Würth", "  Würth ", "\tWürth\n"],
      want: [["Würth", [0, 1, 2]]],
    },
    {
      case: "letter case forms its own group",
      suppliers: ["Würth", "würth", "WÜRTH"],
      want: [["Würth", [0]], ["würth", [1]], ["WÜRTH", [2]]],
    },
    {
      case: "empty, blank-only and the literal fallback name share the fallback group",
      suppliers: ["", "   ", NO_SUPPLIER, ` ${NO_SUPPLIER} `],
      want: [[NO_SUPPLIER, [0, 1, 2, 3]]],
    },
    {
      case: "groups follow their first position, positions keep list order",
      suppliers: ["B", "A", "B", "", "A"],
      want: [["B", [0, 2]], ["A", [1, 4]], [NO_SUPPLIER, [3]]],
    },
    { case: "no positions", suppliers: [], want: [] },
  ])("$case", ({ suppliers, want }) => {
    const positions = suppliers.map((lieferant, i) => position(i + 1, { id: i, lieferant }));
    const groups = groupBySupplier(positions).map((g) => [g.lieferant, g.positionen.map((p) => p.artikel.id)]);
    expect(groups).toEqual(want);
  });
});

describe("buildPurchaseOrders", () => {
  const positions = [
    position(10, { artikelnummer: "P-1", name: "Dübel", lieferant: " Würth ", ekPreis: 0.15 }),
    position(2.5, { artikelnummer: "P-2", name: "Leim", einheit: "Liter", lieferant: "", ekPreis: null }),
    position(3, { artikelnummer: "P-3", name: "Schraube", lieferant: "Würth", ekPreis: 1234.5 }),
  ];

  it("writes one section per supplier with rows, prices, sums and net total", () => {
    const doc = buildPurchaseOrders(positions, "Montag, 14. Dezember 2026");
    expect(doc.title).toBe("Bestellungen");
    const dom = parse(doc.body);
    expect(text(dom.querySelector("h1"))).toBe("Bestellungen");
    expect(text(dom.querySelector("p.sub"))).toBe(
      "Kistenbote · Montag, 14. Dezember 2026 · 3 Position(en), 2 Lieferant(en)",
    );
    const headings = [...dom.querySelectorAll("h2")];
    expect(headings.map(text)).toEqual(["Bestellung an: Würth", `Bestellung an: ${NO_SUPPLIER}`]);
    expect(headings[0].getAttribute("style")).toBe("font-size:15px;margin:24px 0 6px");

    const tables = [...dom.querySelectorAll("table")].map((t) => ({
      head: [...t.querySelectorAll("thead th")].map((th) => [text(th), th.className]),
      body: [...t.querySelectorAll("tbody tr")].map((tr) => [...tr.children].map(text)),
      foot: [...t.querySelectorAll("tfoot td")].map((td) => [text(td), td.getAttribute("colspan") ?? "", td.className]),
    }));
    const head = [["Artikelnr.", ""], ["Artikel", ""], ["Menge", "r"], ["EK-Preis", "r"], ["Summe", "r"]];
    expect(tables).toEqual([
      {
        head,
        body: [
          ["P-1", "Dübel", "10 Stück", "0,15 €", "1,50 €"],
          ["P-3", "Schraube", "3 Stück", "1.234,50 €", "3.703,50 €"],
        ],
        foot: [["Gesamt (netto)", "4", "r"], ["3.705,00 €", "", "r"]],
      },
      {
        head,
        // no purchase price: "–" in price and sum, and the total stays 0
        body: [["P-2", "Leim", "2,5 Liter", "–", "–"]],
        foot: [["Gesamt (netto)", "4", "r"], ["0,00 €", "", "r"]],
      },
    ]);
    // label and total of each of the two footers are bold
    expect(dom.querySelectorAll("tfoot b")).toHaveLength(4);
  });

  it("escapes supplier, number, name and unit", () => {
    const evil = `<i>"A&B"</i>'`;
    const doc = buildPurchaseOrders(
      [position(1, { artikelnummer: evil, name: evil, einheit: evil, lieferant: evil, ekPreis: 1 })],
      "x",
    );
    expect(doc.body).not.toContain("<i>");
    expect(doc.body).toContain("Bestellung an: &lt;i&gt;&quot;A&amp;B&quot;&lt;/i&gt;'");
    const cells = [...parse(doc.body).querySelectorAll("tbody td")].map(text);
    expect(cells.slice(0, 3)).toEqual([evil, evil, `1 ${evil}`]);
  });

  it("an empty list has counts 0 and 0 and no group section", () => {
    const dom = parse(buildPurchaseOrders([], "x").body);
    expect(text(dom.querySelector("p.sub"))).toBe("Kistenbote · x · 0 Position(en), 0 Lieferant(en)");
    expect(dom.querySelectorAll("h2, table")).toHaveLength(0);
  });
});
