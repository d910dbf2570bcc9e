import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { bookMovement, createArticle, ensureSection, type Article, type Section } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput, failWritesWithQuota } from "@/store/testing";
import { ArticleForm } from "./ArticleForm";

vi.mock("@/shared/photos", () => ({
  shrinkToJpeg: vi.fn(async () => {
    throw new Error("kein Bild");
  }),
}));

async function seed(): Promise<{ sections: Section[]; rohr: Article; kabel: Article }> {
  const s1 = await ensureSection("Rohre");
  await ensureSection("Kabel");
  const base = { sectionId: s1, ekPreis: 2.5 };
  const r = await createArticle(articleInput({ ...base, artikelnummer: "R-1001", name: "Rohr", menge: 7, einheit: "Bund" }));
  const k = await createArticle(articleInput({ ...base, artikelnummer: "K-7", name: "Kabel", menge: 0, einheit: "m" }));
  await bookMovement(r, -2, "entnahme");
  return {
    sections: await getDb().sections.toArray(),
    rohr: (await getDb().articles.get(r))!,
    kabel: (await getDb().articles.get(k))!,
  };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });

beforeEach(async () => {
  await resetDbForTests();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("ArticleForm, edit", () => {
  test("saving master data never touches stock or journal; an unknown unit is kept", async () => {
    const { sections, rohr } = await seed();
    const journal = await getDb().movements.toArray();
    const onClose = vi.fn();
    render(<ArticleForm artikel={rohr} sections={sections} onClose={onClose} />);
    expect(screen.getByText("Über Buchungen ändern")).toBeTruthy();
    expect(field("EK-Preis (€ / Einheit)").value).toBe("2.5");
    type("Name *", "  Rohr neu ");
    type("Mindestbestand", "-1,5");
    fireEvent.click(screen.getByRole("button", { name: "Speichern" }));
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    const saved = await getDb().articles.get(rohr.id);
    expect(saved).toMatchObject({ name: "Rohr neu", menge: 5, einheit: "Bund", mindestbestand: -1.5, ekPreis: 2.5 });
    expect(saved!.createdAt).toEqual(rohr.createdAt);
    expect(await getDb().movements.toArray()).toEqual(journal);
  });

  test.each<[string, string, string | null]>([
    ["only the case of its own number", "r-1001", null],
    ["the number of another article in other case", "k-7", "Die Artikelnummer k-7 ist bereits vergeben."],
  ])("changing to %s", async (_what, nummer, fehler) => {
    const { sections, rohr } = await seed();
    const onClose = vi.fn();
    render(<ArticleForm artikel={rohr} sections={sections} onClose={onClose} />);
    type("Artikelnummer", nummer);
    fireEvent.click(screen.getByRole("button", { name: "Speichern" }));
    if (fehler) {
      expect(await screen.findByText(fehler)).toBeTruthy();
      expect((await getDb().articles.get(rohr.id))!.artikelnummer).toBe("R-1001");
      expect(onClose).not.toHaveBeenCalled();
    } else {
      await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
      expect((await getDb().articles.get(rohr.id))!.artikelnummer).toBe("r-1001");
    }
  });

  test("an article whose section was deleted keeps its sectionId when saved", async () => {
    const { sections, rohr } = await seed();
    await getDb().sections.delete(rohr.sectionId);
    const left = sections.filter((s) => s.id !== rohr.sectionId);
    const onClose = vi.fn();
    render(<ArticleForm artikel={rohr} sections={left} onClose={onClose} />);
    expect((field("Sektion *") as unknown as HTMLSelectElement).selectedOptions[0].textContent).toBe("– gelöschte Sektion –");
    type("Lagerort", "Regal 9");
    fireEvent.click(screen.getByRole("button", { name: "Speichern" }));
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect(await getDb().articles.get(rohr.id)).toMatchObject({ sectionId: rohr.sectionId, lagerort: "Regal 9" });
  });

  test("a price beyond the storable range shows the store's refusal and writes nothing", async () => {
    const { sections, rohr } = await seed();
    const onClose = vi.fn();
    render(<ArticleForm artikel={rohr} sections={sections} onClose={onClose} />);
    type("EK-Preis (€ / Einheit)", "1e308");
    fireEvent.click(screen.getByRole("button", { name: "Speichern" }));
    expect(await screen.findByText("Error: Ungültige Menge")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    expect(await getDb().articles.get(rohr.id)).toEqual(rohr);
  });

  test.each([["edit"], ["new"]])("on a full disk, saving (%s) says so in German and keeps what was typed", async (mode) => {
    const { sections, rohr } = await seed();
    const before = await getDb().articles.toArray();
    await failWritesWithQuota(getDb());
    const onClose = vi.fn();
    render(<ArticleForm artikel={mode === "edit" ? rohr : undefined} sections={sections} onClose={onClose} />);
    type("Artikelnummer", "M-9");
    type("Name *", "Muffe 1/2\"");
    fireEvent.click(screen.getByRole("button", { name: mode === "edit" ? "Speichern" : "Anlegen" }));
    expect(await screen.findByText("Der Speicher ist voll – die Änderung wurde nicht gespeichert.")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    expect([field("Artikelnummer").value, field("Name *").value]).toEqual(["M-9", 'Muffe 1/2"']);
    expect(await getDb().articles.toArray()).toEqual(before);
  });

  test("saving an article deleted meanwhile reports it instead of pretending success", async () => {
    const { sections, rohr } = await seed();
    const onClose = vi.fn();
    render(<ArticleForm artikel={rohr} sections={sections} onClose={onClose} />);
    await getDb().articles.delete(rohr.id);
    fireEvent.click(screen.getByRole("button", { name: "Speichern" }));
    expect(await screen.findByText("Error: Artikel nicht gefunden")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("ArticleForm, new", () => {
  test("empty number draws ART- and six digits; start stock kept as typed without a movement when negative", async () => {
    const { sections } = await seed();
    vi.spyOn(Date, "now").mockReturnValue(1765000123456);
    const onClose = vi.fn();
    render(<ArticleForm sections={sections} onClose={onClose} />);
    type("Name *", "Muffe");
    type("Anfangsbestand", "-3");
    fireEvent.click(screen.getByRole("button", { name: "Anlegen" }));
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    const made = await getDb().articles.where("artikelnummer").equals("ART-123456").first();
    expect(made).toMatchObject({ name: "Muffe", menge: -3, sectionId: sections[0].id, einheit: "Stück" });
    expect(await getDb().movements.where("articleId").equals(made!.id).count()).toBe(0);
  });

  test.each<[string, string, string | null, number]>([
    ["exponent notation beyond the range", "1e308", "Error: Ungültige Menge", 0],
    ["negative exponent notation beyond the range", "-1e308", "Error: Ungültige Menge", 0],
    ["negative zero", "-0", null, 0],
    ["exponent notation within the range", "1e3", null, 1000],
  ])("start stock typed as %s", async (_label, text, fehler, menge) => {
    const { sections } = await seed();
    const before = await getDb().movements.count();
    const onClose = vi.fn();
    render(<ArticleForm sections={sections} onClose={onClose} />);
    type("Artikelnummer", "M-1");
    type("Name *", "Muffe");
    type("Anfangsbestand", text);
    fireEvent.click(screen.getByRole("button", { name: "Anlegen" }));
    const made = () => getDb().articles.where("artikelnummer").equals("M-1").first();
    if (fehler) {
      expect(await screen.findByText(fehler)).toBeTruthy();
      expect(onClose).not.toHaveBeenCalled();
      expect(await made()).toBeUndefined();
      expect(await getDb().movements.count()).toBe(before);
    } else {
      await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
      expect(Object.is((await made())?.menge, menge)).toBe(true);
    }
  });

  test("an automatic number that exists is refused with that number; the next try draws a new one", async () => {
    const { sections } = await seed();
    const now = vi.spyOn(Date, "now").mockReturnValue(1765000001001);
    await getDb().articles.update(1, { artikelnummer: "ART-001001" });
    const onClose = vi.fn();
    render(<ArticleForm sections={sections} onClose={onClose} />);
    type("Name *", "Muffe");
    fireEvent.click(screen.getByRole("button", { name: "Anlegen" }));
    expect(await screen.findByText("Die Artikelnummer ART-001001 ist bereits vergeben.")).toBeTruthy();
    now.mockReturnValue(1765000001002);
    fireEvent.click(screen.getByRole("button", { name: "Anlegen" }));
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect(await getDb().articles.where("artikelnummer").equals("ART-001002").count()).toBe(1);
  });

  test("refuses a blank name and writes nothing", async () => {
    const { sections } = await seed();
    render(<ArticleForm sections={sections} onClose={() => {}} />);
    type("Name *", "  ");
    fireEvent.click(screen.getByRole("button", { name: "Anlegen" }));
    expect(await screen.findByText("Bitte einen Namen eingeben.")).toBeTruthy();
    expect(await getDb().articles.count()).toBe(2);
  });

  test("without sections the select offers – keine – and saving asks for a section", async () => {
    render(<ArticleForm sections={[]} onClose={() => {}} />);
    expect(screen.getByRole("option", { name: "– keine –" })).toBeTruthy();
    type("Name *", "Muffe");
    fireEvent.click(screen.getByRole("button", { name: "Anlegen" }));
    expect(await screen.findByText("Bitte zuerst eine Sektion anlegen (Button \u201eNeu\").")).toBeTruthy();
    expect(await getDb().articles.count()).toBe(0);
  });

  test("Neu with an existing name in other case selects that section and creates none", async () => {
    const { sections } = await seed();
    vi.spyOn(window, "prompt").mockReturnValue("  kabel ");
    render(<ArticleForm sections={sections} onClose={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Neu" }));
    const kabel = sections.find((s) => s.name === "Kabel")!;
    await waitFor(() => expect((field("Sektion *") as unknown as HTMLSelectElement).value).toBe(String(kabel.id)));
    expect(await getDb().sections.count()).toBe(2);
  });

  test.each([
    ["the section numbers are used up", async () => {
      // As after a restore whose sections end at the largest id it takes.
      await getDb().sections.add({ id: 2 ** 52, name: "Oben", farbe: "#fbbf24", createdAt: new Date() });
      await getDb().sections.delete(2 ** 52);
    }, "Error: Es können keine neuen Sektionen angelegt werden: die Nummern sind aufgebraucht."],
    ["the disk is full", () => failWritesWithQuota(getDb()), "Der Speicher ist voll – die Änderung wurde nicht gespeichert."],
  ])("Neu when %s says so in the form and leaves the selection as it was", async (_label, fail, text) => {
    const { sections, rohr } = await seed();
    await fail();
    vi.spyOn(window, "prompt").mockReturnValue("Fittings");
    render(<ArticleForm sections={sections} onClose={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Neu" }));
    expect(await screen.findByText(text)).toBeTruthy();
    expect((field("Sektion *") as unknown as HTMLSelectElement).value).toBe(String(rohr.sectionId));
    expect(await getDb().sections.count()).toBe(2);
  });

  test("a photo that cannot be processed shows the message and leaves the photo as it was", async () => {
    const { sections } = await seed();
    const { container } = render(<ArticleForm sections={sections} onClose={() => {}} />);
    const input = container.querySelector('input[type="file"]') as HTMLInputElement;
    fireEvent.change(input, { target: { files: [new File(["x"], "a.png", { type: "image/png" })] } });
    expect(await screen.findByText("Foto konnte nicht verarbeitet werden: kein Bild")).toBeTruthy();
    expect(screen.getByRole("button", { name: /Foto aufnehmen \/ wählen/ })).toBeTruthy();
  });
});
