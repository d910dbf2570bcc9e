import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createArticle, ensureSection, setMeta, STOCKTAKE_STORAGE_KEY } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput, failReads, failWritesWithQuota } from "@/store/testing";

const testAssistantConnection = vi.fn();
vi.mock("@/assistant", () => ({ API_KEY_STORAGE_KEY: "kistenwart.apikey", testAssistantConnection }));
const { SettingsPage } = await import("./SettingsPage");

const sectionNames = async () => (await getDb().sections.toArray()).map((s) => s.name);
const nameField = () => screen.getByPlaceholderText("Neue Sektion, z. B. Rohre") as HTMLInputElement;
const keyField = () => screen.getByPlaceholderText("sk-ant-…") as HTMLInputElement;

async function renderPage() {
  render(<SettingsPage />);
  await screen.findByText("Einstellungen");
}

function answerDialogs({ confirm = [] as boolean[], prompt = [] as (string | null)[] } = {}) {
  const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
  const confirmSpy = vi.spyOn(window, "confirm").mockImplementation(() => confirm.shift() ?? false);
  const promptSpy = vi.spyOn(window, "prompt").mockImplementation(() => prompt.shift() ?? null);
  return { alert, confirm: confirmSpy, prompt: promptSpy };
}

beforeEach(async () => {
  await resetDbForTests();
  localStorage.clear();
  testAssistantConnection.mockReset();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("Sektionen verwalten", () => {
  test("rohre while Rohre exists is refused with the alert; the field keeps its text", async () => {
    await ensureSection("Rohre");
    const { alert } = answerDialogs();
    await renderPage();
    fireEvent.change(nameField(), { target: { value: "  rohre " } });
    fireEvent.click(screen.getByRole("button", { name: /Anlegen/ }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith('Die Sektion "rohre" existiert bereits.'));
    expect(await sectionNames()).toEqual(["Rohre"]);
    expect(nameField().value).toBe("  rohre ");
  });

  test("Enter adds the trimmed name with the picked colour; the colour stays picked", async () => {
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: "Farbe #f87171" }));
    for (const typed of ["  Fittings ", "Kabel"]) {
      fireEvent.change(nameField(), { target: { value: typed } });
      fireEvent.submit(nameField().form!);
      await waitFor(() => expect(nameField().value).toBe(""));
    }
    expect((await getDb().sections.toArray()).map((s) => [s.name, s.farbe])).toEqual([
      ["Fittings", "#f87171"],
      ["Kabel", "#f87171"],
    ]);
    expect(await screen.findByText("Kabel")).toBeTruthy();
  });

  test("the add button is disabled for blanks only", async () => {
    await renderPage();
    fireEvent.change(nameField(), { target: { value: "   " } });
    expect((screen.getByRole("button", { name: /Anlegen/ }) as HTMLButtonElement).disabled).toBe(true);
  });

  test.each([
    ["rohre", ["rohre"]],
    ["Rohre ", ["Rohre"]],
    [null, ["Rohre"]],
  ])("rename answered %j gives %j", async (answer, names) => {
    await ensureSection("Rohre");
    const { prompt } = answerDialogs({ prompt: [answer] });
    await renderPage();
    fireEvent.click(await screen.findByTitle("Umbenennen"));
    expect(prompt).toHaveBeenCalledWith("Neuer Name für die Sektion:", "Rohre");
    await waitFor(async () => expect(await sectionNames()).toEqual(names));
  });

  test("delete is refused with the count; after moving the articles it asks and deletes", async () => {
    const rohre = await ensureSection("Rohre");
    const platten = await ensureSection("Platten");
    for (const n of ["A", "B", "C"]) await createArticle(articleInput({ artikelnummer: n, sectionId: rohre }));
    const { alert, confirm } = answerDialogs({ confirm: [true] });
    await renderPage();
    const deleteRohre = () => screen.getAllByTitle("Löschen")[0];
    fireEvent.click(deleteRohre());
    expect(alert).toHaveBeenCalledWith(
      'Die Sektion "Rohre" enthält noch 3 Artikel. Bitte verschiebe die Artikel zuerst (Artikel bearbeiten → andere Sektion wählen).',
    );
    expect(confirm).not.toHaveBeenCalled();
    await getDb().articles.toCollection().modify({ sectionId: platten });
    // "Platten" showed "0 Artikel" before the move: wait for both counts to follow it.
    const counts = () => screen.getAllByText(/^\d+ Artikel$/).map((el) => el.textContent);
    await waitFor(() => expect(counts()).toEqual(["0 Artikel", "3 Artikel"]));
    fireEvent.click(deleteRohre());
    expect(confirm).toHaveBeenCalledWith('Sektion "Rohre" löschen?');
    await waitFor(async () => expect(await sectionNames()).toEqual(["Platten"]));
  });
});

describe("Gefahrenzone", () => {
  const tableCounts = async () => {
    const db = getDb();
    return Promise.all([db.sections.count(), db.articles.count(), db.movements.count(), db.inventuren.count()]);
  };

  async function withData() {
    const s = await ensureSection("Rohre");
    await createArticle(articleInput({ artikelnummer: "A", sectionId: s, menge: 3 }));
    await setMeta("konto", '{"name":"Jana"}');
    localStorage.setItem("kistenwart.theme", "light");
    localStorage.setItem("kistenwart.apikey", "sk-ant-x");
    localStorage.setItem(STOCKTAKE_STORAGE_KEY, '{"startedAt":"2026-12-01T08:00:00.000Z","counts":{"1":"2"}}');
  }

  test("declining the second question changes nothing", async () => {
    await withData();
    const { confirm } = answerDialogs({ confirm: [true, false] });
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: /Alle Daten löschen/ }));
    expect(confirm).toHaveBeenCalledTimes(2);
    expect(await tableCounts()).toEqual([1, 1, 1, 0]);
    expect(localStorage.getItem(STOCKTAKE_STORAGE_KEY)).not.toBeNull();
  });

  test("deleting empties the tables and the running stocktake; theme, key and meta stay", async () => {
    await withData();
    answerDialogs({ confirm: [true, true] });
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: /Alle Daten löschen/ }));
    expect(await screen.findByText("Alle Daten wurden gelöscht.")).toBeTruthy();
    expect(await tableCounts()).toEqual([0, 0, 0, 0]);
    expect(await screen.findByText("Noch keine Sektionen angelegt.")).toBeTruthy();
    expect(localStorage.getItem(STOCKTAKE_STORAGE_KEY)).toBeNull();
    expect(localStorage.getItem("kistenwart.theme")).toBe("light");
    expect(localStorage.getItem("kistenwart.apikey")).toBe("sk-ant-x");
    expect(await getDb().meta.get("konto")).toBeTruthy();
  });

  test("a failing clear is reported, leaves every table and the stocktake as they were", async () => {
    await withData();
    const { alert } = answerDialogs({ confirm: [true, true] });
    vi.spyOn(getDb().articles, "clear").mockRejectedValueOnce(new Error("Platte voll"));
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: /Alle Daten löschen/ }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith("Löschen fehlgeschlagen: Platte voll"));
    expect(await tableCounts()).toEqual([1, 1, 1, 0]);
    expect(localStorage.getItem(STOCKTAKE_STORAGE_KEY)).not.toBeNull();
    expect(screen.queryByText("Alle Daten wurden gelöscht.")).toBeNull();
  });
});

describe("KI-Assistent", () => {
  test("the field opens with the stored key; blanks only remove it and show Gespeichert", async () => {
    localStorage.setItem("kistenwart.apikey", "sk-ant-alt");
    await renderPage();
    expect(keyField().value).toBe("sk-ant-alt");
    expect(keyField().type).toBe("password");
    fireEvent.change(keyField(), { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "Speichern" }));
    expect(await screen.findByText("Gespeichert")).toBeTruthy();
    expect(localStorage.getItem("kistenwart.apikey")).toBeNull();
  });

  test("a key with blanks around it is stored trimmed; the field keeps the blanks", async () => {
    await renderPage();
    fireEvent.change(keyField(), { target: { value: "  sk-ant-neu  " } });
    fireEvent.click(screen.getByRole("button", { name: "Speichern" }));
    expect(localStorage.getItem("kistenwart.apikey")).toBe("sk-ant-neu");
    expect(keyField().value).toBe("  sk-ant-neu  ");
  });

  test("the prefix in other letter case is refused and the stored key stays", async () => {
    localStorage.setItem("kistenwart.apikey", "sk-ant-alt");
    await renderPage();
    fireEvent.change(keyField(), { target: { value: "SK-ANT-neu" } });
    fireEvent.click(screen.getByRole("button", { name: "Speichern" }));
    expect(await screen.findByText(/^Anthropic-API-Schlüssel beginnen mit „sk-ant-…"/)).toBeTruthy();
    expect(localStorage.getItem("kistenwart.apikey")).toBe("sk-ant-alt");
    expect(screen.queryByText("Gespeichert")).toBeNull();
  });

  test("the test uses the stored key, not the field's text; success shows its line", async () => {
    localStorage.setItem("kistenwart.apikey", "sk-ant-gespeichert");
    testAssistantConnection.mockResolvedValue(undefined);
    await renderPage();
    fireEvent.change(keyField(), { target: { value: "sk-ant-getippt" } });
    fireEvent.click(screen.getByRole("button", { name: /Verbindung testen/ }));
    expect(await screen.findByText("Verbindung erfolgreich – der KI-Assistent ist einsatzbereit!")).toBeTruthy();
    expect(testAssistantConnection).toHaveBeenCalledWith("sk-ant-gespeichert");
  });

  test.each([
    ["no-key", "Kein Schlüssel gefunden – bitte erst speichern (oder ANTHROPIC_API_KEY am Server setzen)."],
    ["Rate-Limit erreicht – bitte einen Moment warten.", "Rate-Limit erreicht – bitte einen Moment warten."],
  ])("a failed test with %j shows %j", async (message, shown) => {
    testAssistantConnection.mockRejectedValue(new Error(message));
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: /Verbindung testen/ }));
    expect(await screen.findByText(shown)).toBeTruthy();
    expect(testAssistantConnection).toHaveBeenCalledWith(undefined);
  });
});

describe("Daten & Sicherung", () => {
  const pick = (testId: string, text: BlobPart, name: string) => {
    const input = screen.getByTestId(testId) as HTMLInputElement;
    fireEvent.change(input, { target: { files: [new File([text], name)] } });
    return input;
  };

  test.each([
    [
      "Artikelnummer;Name;Sektion\r\nA-1;Eins;Rohre\r\nA-2;Zwei;Rohre\r\nA-3;Drei;Platten\r\nX-1;Alt;Rohre\r\nX-2;Alt;Rohre",
      "3 Artikel aus CSV importiert, 2 übersprungen (Artikelnummer existiert bereits). ✓",
    ],
    ["Artikelnummer;Name\r\nB-1;\r\nB-2;  ", "0 Artikel aus CSV importiert. ✓"],
  ])("an import flashes its counts (%#)", async (csv, flash) => {
    const s = await ensureSection("Rohre");
    for (const n of ["X-1", "X-2"]) await createArticle(articleInput({ artikelnummer: n, sectionId: s }));
    await renderPage();
    pick("csv-file", csv, "artikel.csv");
    expect(await screen.findByText(flash)).toBeTruthy();
  });

  test("a CSV with only a header gives the alert; the input is emptied at once", async () => {
    const { alert } = answerDialogs();
    await renderPage();
    const input = pick("csv-file", "Artikelnummer;Name;Sektion", "leer.csv");
    expect(input.value).toBe("");
    await waitFor(() => expect(alert).toHaveBeenCalledWith("CSV-Import fehlgeschlagen: Die CSV enthält keine Datenzeilen."));
  });

  test("on a full disk an import, a restore and a new section each say so in German; the data stay", async () => {
    await ensureSection("Rohre");
    const { alert } = answerDialogs({ confirm: [true] });
    await renderPage();
    await failWritesWithQuota(getDb());
    const full = "Der Speicher ist voll – die Änderung wurde nicht gespeichert.";
    pick("csv-file", "Name;Menge\r\nRohr;2", "artikel.csv");
    await waitFor(() => expect(alert).toHaveBeenCalledWith(`CSV-Import fehlgeschlagen: ${full}`));
    pick("restore-file", JSON.stringify({ app: "kistenwart", sections: [] }), "sicherung.json");
    await waitFor(() => expect(alert).toHaveBeenCalledWith(`Import fehlgeschlagen: ${full}`));
    fireEvent.change(nameField(), { target: { value: "Platten" } });
    fireEvent.click(screen.getByRole("button", { name: /Anlegen/ }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith(`Sektion nicht angelegt: ${full}`));
    expect(nameField().value).toBe("Platten");
    expect(await sectionNames()).toEqual(["Rohre"]);
  });

  test.each([
    ["Sicherung (JSON)", "Sicherung fehlgeschlagen"],
    ["Artikelliste (CSV)", "CSV-Export fehlgeschlagen"],
  ])("%s on a store that cannot be read says why in an alert and saves no file", async (caption, prefix) => {
    await ensureSection("Rohre");
    const { alert } = answerDialogs();
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
    await renderPage();
    await failReads(getDb(), () => new DOMException("The object can not be found here.", "NotFoundError"));
    fireEvent.click(screen.getByRole("button", { name: caption }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith(`${prefix}: Die Datei konnte nicht erstellt werden (NotFoundError).`));
    expect(click).not.toHaveBeenCalled();
  });

  test("a restore asks first; declining changes nothing; a foreign JSON file gives the alert", async () => {
    await ensureSection("Rohre");
    const { alert, confirm } = answerDialogs({ confirm: [false, true] });
    await renderPage();
    const foreign = JSON.stringify({ app: "anders", version: 2, sections: [], articles: [], movements: [], inventuren: [] });
    pick("restore-file", foreign, "fremd.json");
    expect(confirm).toHaveBeenCalledTimes(1);
    pick("restore-file", foreign, "fremd.json");
    await waitFor(() =>
      expect(alert).toHaveBeenCalledWith("Import fehlgeschlagen: Das ist keine gültige Kistenbote-Sicherung."),
    );
    expect(await sectionNames()).toEqual(["Rohre"]);
  });

  test("a backup is read as UTF-8: one broken byte becomes U+FFFD and every other character stays", async () => {
    const { alert } = answerDialogs({ confirm: [true] });
    await renderPage();
    const section = (id: number, name: string) => ({ id, name, farbe: "#fbbf24", createdAt: "2026-12-14T09:30:00.000Z" });
    const [before, after] = JSON.stringify({ app: "kistenwart", sections: [section(1, "Halle 1 · Regal Ä2 €"), section(2, "Gr_n")] }).split("_");
    const utf8 = new TextEncoder();
    pick("restore-file", new Uint8Array([...utf8.encode(before), 0xfc, ...utf8.encode(after)]), "sicherung.json");
    await waitFor(async () => expect([alert.mock.calls, await sectionNames()]).toEqual([[], ["Halle 1 · Regal Ä2 €", "Gr\ufffdn"]]));
    expect(alert).not.toHaveBeenCalled();
  });
});
