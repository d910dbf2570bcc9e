import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createArticle, type Article } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput, failWritesWithQuota } from "@/store/testing";
import { BookingDialog } from "./BookingDialog";

async function article(menge: number): Promise<Article> {
  const id = await createArticle(articleInput({ artikelnummer: "R-1", name: "Rohr", menge, einheit: "m" }));
  return (await getDb().articles.get(id))!;
}

const quantity = () => screen.getByLabelText("Menge (m)") as HTMLInputElement;
const buchen = () => screen.getByRole("button", { name: "Buchen" }) as HTMLButtonElement;
const preview = () => screen.getByText(/^Neuer Bestand:/).textContent;

beforeEach(async () => {
  await resetDbForTests();
});
afterEach(cleanup);

describe("BookingDialog", () => {
  test("a withdrawal larger than the stock previews 0 and books the real change", async () => {
    const a = await article(5);
    const onClose = vi.fn();
    render(<BookingDialog artikel={a} startRichtung="entnahme" onClose={onClose} />);
    fireEvent.change(quantity(), { target: { value: "8" } });
    fireEvent.change(screen.getByLabelText("Notiz (z. B. Auftragsnummer)"), { target: { value: "   " } });
    expect(preview()).toBe("Neuer Bestand: 0 m");
    fireEvent.click(buchen());
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect((await getDb().articles.get(a.id))?.menge).toBe(0);
    const last = await getDb().movements.orderBy("id").last();
    expect(last).toMatchObject({ delta: -5, neuerBestand: 0, typ: "entnahme", notiz: "" });
  });

  test("switching the direction keeps the quantity and flips the preview", async () => {
    const a = await article(10);
    render(<BookingDialog artikel={a} startRichtung="zugang" onClose={() => {}} />);
    fireEvent.change(quantity(), { target: { value: "2,5" } });
    expect(preview()).toBe("Neuer Bestand: 12,5 m");
    fireEvent.click(screen.getByRole("button", { name: "\u2212 Entnahme" }));
    expect(quantity().value).toBe("2,5");
    expect(preview()).toBe("Neuer Bestand: 7,5 m");
  });

  test.each(["", "abc", "0", "-1"])("quantity %j keeps Buchen disabled", async (text) => {
    const a = await article(10);
    render(<BookingDialog artikel={a} startRichtung="entnahme" onClose={() => {}} />);
    fireEvent.change(quantity(), { target: { value: text } });
    expect(buchen().disabled).toBe(true);
    // Submitted nevertheless (e.g. programmatically): message, no booking.
    fireEvent.submit(buchen().form!);
    expect(await screen.findByText("Bitte eine Menge größer 0 eingeben.")).toBeTruthy();
    expect(await getDb().movements.where("typ").equals("entnahme").count()).toBe(0);
  });

  test.each<[string, number, "entnahme" | "zugang", string]>([
    ["a receipt of 1e308", 2, "zugang", "1e308"],
    ["a withdrawal of 1e308", 2, "entnahme", "1e308"],
    ["a receipt that would leave the storable range", 9007199254740, "zugang", "1"],
  ])("%s shows the store's refusal and books nothing", async (_label, menge, richtung, text) => {
    const a = await article(menge);
    const before = await getDb().movements.toArray();
    const onClose = vi.fn();
    render(<BookingDialog artikel={a} startRichtung={richtung} onClose={onClose} />);
    fireEvent.change(quantity(), { target: { value: text } });
    fireEvent.click(buchen());
    expect(await screen.findByText("Error: Ungültige Menge")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    expect(await getDb().articles.get(a.id)).toEqual(a);
    expect(await getDb().movements.toArray()).toEqual(before);
  });

  test("a receipt on a negative stock previews the stock the store books", async () => {
    const a = await article(-3);
    const onClose = vi.fn();
    render(<BookingDialog artikel={a} startRichtung="zugang" onClose={onClose} />);
    expect(preview()).toBe("Neuer Bestand: 0 m");
    fireEvent.click(buchen());
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect((await getDb().articles.get(a.id))?.menge).toBe(0);
  });

  test("on a full disk the booking says so in German, keeps the quantity and books nothing", async () => {
    const a = await article(10);
    await failWritesWithQuota(getDb());
    const onClose = vi.fn();
    render(<BookingDialog artikel={a} startRichtung="entnahme" onClose={onClose} />);
    fireEvent.change(quantity(), { target: { value: "3" } });
    fireEvent.click(buchen());
    expect(await screen.findByText("Der Speicher ist voll – die Änderung wurde nicht gespeichert.")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    expect(quantity().value).toBe("3");
    expect((await getDb().articles.get(a.id))?.menge).toBe(10);
  });

  test("an article deleted after opening shows the store's error as Name: message and books nothing", async () => {
    const a = await article(10);
    const onClose = vi.fn();
    render(<BookingDialog artikel={a} startRichtung="entnahme" onClose={onClose} />);
    await getDb().articles.delete(a.id);
    const before = await getDb().movements.count();
    fireEvent.click(buchen());
    expect(await screen.findByText("Error: Artikel nicht gefunden")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    expect(buchen().disabled).toBe(false);
    expect(await getDb().movements.count()).toBe(before);
  });
});
