import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { bookMovement, createArticle, ensureSection } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput } from "@/store/testing";
import { PurchasingPage } from "./PurchasingPage";

const printButton = () => screen.getByRole("button", { name: /Bestellungen drucken/ }) as HTMLButtonElement;
const quantity = (nr: string) => screen.getByLabelText(`Bestellmenge ${nr}`) as HTMLInputElement;
const listedNumbers = () => [...document.querySelectorAll("tbody tr")].map((r) => r.querySelectorAll("td")[1].lastChild!.textContent);
const footer = () => screen.getByText(/Position\(en\) ausgewählt/).textContent!.replace(/\u00a0/g, " ");

beforeEach(async () => {
  await resetDbForTests();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("PurchasingPage", () => {
  test("no suggestion: the empty view and a disabled print button with 0", async () => {
    const s = await ensureSection("Rohre");
    await createArticle(articleInput({ artikelnummer: "R-1", sectionId: s, menge: 50, mindestbestand: 5 }));
    render(<PurchasingPage />);
    expect(await screen.findByText("Nichts zu bestellen – alles im grünen Bereich! 👍")).toBeTruthy();
    expect(printButton().textContent).toBe("Bestellungen drucken (0)");
    expect(printButton().disabled).toBe(true);
  });

  test("edits of records wait for the next added movement; typed quantities survive the recomputation", async () => {
    const s = await ensureSection("Rohre");
    await createArticle(articleInput({ artikelnummer: "R-1", sectionId: s, menge: 2, mindestbestand: 5, ekPreis: 1.5 }));
    const p = await createArticle(articleInput({ artikelnummer: "P-1", sectionId: s, menge: 10, mindestbestand: 2 }));
    render(<PurchasingPage />);
    await waitFor(() => expect(listedNumbers()).toEqual(["R-1"]));
    expect(quantity("R-1").value).toBe("8");
    fireEvent.change(quantity("R-1"), { target: { value: "3" } });
    expect(footer()).toMatch(/^1 Position\(en\) ausgewählt · Bestellwert ca\. 4,50 € \(netto\)/);

    // Raising P-1's minimum changes neither count, so the list stays as it is.
    await getDb().articles.update(p, { mindestbestand: 20 });
    await new Promise((r) => setTimeout(r, 100));
    expect(listedNumbers()).toEqual(["R-1"]);

    await bookMovement(p, -1, "entnahme");
    // P-1 covers 540 days, R-1 has no consumption (sorted as 9999).
    await waitFor(() => expect(listedNumbers()).toEqual(["P-1", "R-1"]));
    expect(quantity("R-1").value).toBe("3");
    expect(quantity("P-1").value).toBe("31");
    expect(printButton().textContent).toBe("Bestellungen drucken (2)");
  });

  test("a booking with the page open reads only what it wrote: no count, no read of a whole table or the window", async () => {
    const s = await ensureSection("Rohre");
    const r = await createArticle(articleInput({ artikelnummer: "R-1", sectionId: s, menge: 2, mindestbestand: 5 }));
    render(<PurchasingPage />);
    await waitFor(() => expect(listedNumbers()).toEqual(["R-1"]));
    const db = getDb();
    const whole = [
      vi.spyOn(db.movements, "count"),
      vi.spyOn(db.movements, "where"),
      vi.spyOn(db.movements, "toArray"),
      vi.spyOn(db.articles, "count"),
      vi.spyOn(db.articles, "toArray"),
    ];
    await bookMovement(r, -1, "entnahme");
    await waitFor(() => expect(quantity("R-1").closest("tr")!.textContent).toContain("1 Stück"));
    // 1 withdrawn in 60 days: the 1 left covers 60 days; the suggestion stays as filled in.
    expect(screen.getByText("≈ 60 Tage")).toBeTruthy();
    for (const spy of whole) expect(spy).not.toHaveBeenCalled();
  });

  test("unticking a row leaves it out; printing opens the window on the click itself with the ticked positions", async () => {
    const s = await ensureSection("Rohre");
    await createArticle(articleInput({ artikelnummer: "R-1", sectionId: s, menge: 0, mindestbestand: 4, lieferant: "Würth" }));
    await createArticle(articleInput({ artikelnummer: "R-2", sectionId: s, menge: 1, mindestbestand: 3, lieferant: "Berner" }));
    const written: string[] = [];
    const win = { document: { open: vi.fn(), write: (t: string) => written.push(t), close: vi.fn() } };
    const open = vi.spyOn(window, "open").mockReturnValue(win as unknown as Window);
    render(<PurchasingPage />);
    await waitFor(() => expect(listedNumbers()).toEqual(["R-1", "R-2"]));
    const row = quantity("R-2").closest("tr")!;
    fireEvent.click(within(row).getByRole("checkbox"));
    expect(printButton().textContent).toBe("Bestellungen drucken (1)");
    fireEvent.click(printButton());
    expect(open).toHaveBeenCalledTimes(1);
    const doc = written.join("");
    expect(doc).toContain("Bestellung an: Würth");
    expect(doc).not.toContain("Berner");
  });
});
