import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { bookMovement, createArticle, type Article } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput } from "@/store/testing";

const printLabel = vi.fn(async (_a: Article) => {});
vi.mock("@/shared/print/label", () => ({ printLabel: (a: Article) => printLabel(a) }));
const { ArticleDetail } = await import("./ArticleDetail");

const figure = (caption: string) => screen.getByText(caption).nextElementSibling!.textContent;

beforeEach(async () => {
  printLabel.mockClear();
  await resetDbForTests();
});
afterEach(cleanup);

async function stored(p: Parameters<typeof articleInput>[0]): Promise<Article> {
  return (await getDb().articles.get(await createArticle(articleInput(p))))!;
}

describe("ArticleDetail", () => {
  test.each<[string, number | null, string]>([
    ["no purchase price", null, "–"],
    ["a purchase price of 0", 0, "0,00\u00a0€"],
  ])("stock value with %s", async (_what, ekPreis, shown) => {
    const a = await stored({ menge: 4, ekPreis });
    render(<ArticleDetail artikel={a} onBuchen={() => {}} onBearbeiten={() => {}} onClose={() => {}} />);
    expect(figure("Lagerwert")).toBe(shown);
    expect(figure("Mindestbestand")).toBe("–");
  });

  test("follows a booking live; a zero change shows a plus and the new stock without unit", async () => {
    const a = await stored({ name: "Rohr", menge: 3, einheit: "m", mindestbestand: 2 });
    render(<ArticleDetail artikel={a} onBuchen={() => {}} onBearbeiten={() => {}} onClose={() => {}} />);
    expect(await screen.findAllByRole("listitem")).toHaveLength(1);
    await bookMovement(a.id, -1, "entnahme", "Auftrag 7");
    await bookMovement(a.id, 0, "zugang");
    await waitFor(() => expect(screen.getAllByRole("listitem")).toHaveLength(3));
    const [zero, withdrawal] = screen.getAllByRole("listitem");
    expect(zero.textContent).toMatch(/^Zugang.*\+0 m→ 2$/);
    expect(withdrawal.textContent).toMatch(/^Entnahme · Auftrag 7.*-1 m→ 2$/);
    // Stock 2 at minimum 2: critical, shown in the warning colour.
    expect(screen.getByText("Bestand").nextElementSibling!.className).toMatch(/text-warn/);
    expect(figure("Bestand")).toBe("2 m");
  });

  test("without movements, and for an article deleted meanwhile, the held record stands in", async () => {
    const a = await stored({ name: "Platte", menge: 0 });
    await getDb().articles.delete(a.id);
    const onBuchen = vi.fn();
    render(<ArticleDetail artikel={a} onBuchen={onBuchen} onBearbeiten={() => {}} onClose={() => {}} />);
    expect(await screen.findByText("Noch keine Buchungen für diesen Artikel.")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Platte" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Zugang" }));
    expect(onBuchen).toHaveBeenCalledWith("zugang");
    fireEvent.click(screen.getByRole("button", { name: "Etikett drucken" }));
    expect(printLabel).toHaveBeenCalledWith(expect.objectContaining({ id: a.id }));
  });
});
