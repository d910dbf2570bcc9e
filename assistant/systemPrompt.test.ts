import { beforeEach, expect, test } from "vitest";
import { createArticle, ensureSection, seedDemoData } from "@/store";
import { resetDbForTests } from "@/store/db";
import { articleInput } from "@/store/testing";
import { buildSystemPrompt } from "./systemPrompt";

beforeEach(resetDbForTests);

const contextOf = (prompt: string) => prompt.split("\n")[6];

test("six fixed lines of 510 characters, then the context line, no final line feed", async () => {
  const prompt = await buildSystemPrompt();
  const lines = prompt.split("\n");
  expect(lines).toHaveLength(7);
  expect(lines.slice(0, 6).join("\n")).toHaveLength(510);
  expect(lines[0]).toBe("Du bist der KI-Assistent von Kistenbote, einer Lagerverwaltung mit Inventur.");
  expect(lines[4]).toBe(
    'Für Chef-Fragen ("Wie sieht unser Lager aus?", "Wo verlieren wir Geld?") nutze lagerleiter_bericht; für Nachschub-Fragen bestellvorschlaege.',
  );
  expect(prompt.endsWith("\n")).toBe(false);
});

test.each<[string, () => Promise<unknown>, string]>([
  ["an empty store", async () => {}, "Aktueller Kontext: 0 Sektionen (noch keine), 0 Artikel, davon 0 unter Mindestbestand."],
  [
    "the demo data",
    seedDemoData,
    "Aktueller Kontext: 4 Sektionen (Rohre, Platten, Eisen & Stahl, Schrauben & Kleinteile), 14 Artikel, davon 4 unter Mindestbestand.",
  ],
  [
    "one section, names as stored, words unchanged",
    async () => {
      const s = await ensureSection("rohre ");
      await createArticle(articleInput({ sectionId: s, menge: 0, mindestbestand: 0 }));
    },
    "Aktueller Kontext: 1 Sektionen (rohre ), 1 Artikel, davon 1 unter Mindestbestand.",
  ],
  [
    "a section with an empty name still counts",
    () => ensureSection(""),
    "Aktueller Kontext: 1 Sektionen (noch keine), 0 Artikel, davon 0 unter Mindestbestand.",
  ],
])("context line on %s", async (_label, fill, expected) => {
  await fill();
  expect(contextOf(await buildSystemPrompt())).toBe(expected);
});
