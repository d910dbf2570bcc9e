"use client";
// The settings page: appearance, sections, data and backup, the AI key and the
// danger zone, with one flash box under the title.

import {
  BadgeCheck,
  Check,
  Download,
  LoaderCircle,
  Pencil,
  Plus,
  Trash2,
  Upload,
  Zap,
} from "lucide-react";
import { useRef, useState, type ChangeEvent, type FormEvent } from "react";
import { API_KEY_STORAGE_KEY, testAssistantConnection } from "@/assistant";
import { errorMessage, writeFailureText } from "@/shared/errorText";
import { exportArticlesCsv, importArticlesCsv } from "@/shared/files/articlesCsv";
import { exportBackupJson, restoreBackupJson } from "@/shared/files/backup";
import {
  articlesCsvFileName,
  backupFileName,
  CSV_MEDIA_TYPE,
  JSON_MEDIA_TYPE,
  saveExport,
} from "@/shared/files/download";
import { readTextFile, readUtf8File } from "@/shared/files/textDecoding";
import { ThemeToggle } from "@/shared/ui/ThemeToggle";
import { useArticleList, useSectionList } from "@/shared/ui/useLiveLists";
import {
  addSection,
  deleteAllData,
  deleteSection,
  renameSection,
  SECTION_COLOURS,
  type Article,
  type Section,
} from "@/store";
import { STOCKTAKE_STORAGE_KEY } from "@/store";
import {
  API_KEY_PREFIX,
  checkApiKey,
  confirmDeleteSectionText,
  connectionFailureText,
  CONSOLE_HOST,
  csvImportFlash,
  renameTarget,
  sectionExistsText,
  sectionNotEmptyText,
} from "./settingsTexts";
import { useFlash } from "./useFlash";

export function SettingsPage() {
  const sections = useSectionList()?.all;
  const articles = useArticleList()?.all;
  const [flash, showFlash] = useFlash();

  if (!sections || !articles) return null;

  return (
    <div className="max-w-2xl space-y-8">
      <h1 className="text-2xl font-bold">Einstellungen</h1>
      {flash !== null && (
        <div role="status" className="rounded-xl border border-ok/30 bg-ok/5 px-4 py-3 text-sm text-ok">
          {flash}
        </div>
      )}
      <AppearanceCard />
      <SectionsCard sections={sections} articles={articles} />
      <DataCard showFlash={showFlash} />
      <AiKeyCard />
      <DangerZoneCard showFlash={showFlash} />
    </div>
  );
}

function Card({
  title,
  className = "card p-5",
  titleClass = "",
  children,
}: {
  title: string;
  className?: string;
  titleClass?: string;
  children: React.ReactNode;
}) {
  return (
    <section className={className}>
      <h2 className={`text-sm font-semibold ${titleClass}`.trim()}>{title}</h2>
      {children}
    </section>
  );
}

function AppearanceCard() {
  return (
    <Card title="Darstellung">
      <p className="mt-1 mb-3 text-xs text-mut">Heller oder dunkler Modus – auch unten in der Seitenleiste umschaltbar.</p>
      <ThemeToggle />
    </Card>
  );
}

function SectionsCard({ sections, articles }: { sections: readonly Section[]; articles: readonly Article[] }) {
  const [name, setName] = useState("");
  const [farbe, setFarbe] = useState<string>(SECTION_COLOURS[0]);
  const counts = new Map<number, number>();
  for (const a of articles) counts.set(a.sectionId, (counts.get(a.sectionId) ?? 0) + 1);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const trimmed = name.trim();
    if (!trimmed) return;
    try {
      const result = await addSection(trimmed, farbe);
      if (result && !result.added) {
        window.alert(sectionExistsText(trimmed));
        return;
      }
      setName("");
    } catch (error) {
      // The list shows what the database holds; the field keeps its text.
      window.alert(`Sektion nicht angelegt: ${writeFailureText(error)}`);
    }
  };

  const rename = async (section: Section) => {
    const target = renameTarget(window.prompt("Neuer Name für die Sektion:", section.name), section.name);
    if (target === null) return;
    await renameSection(section.id, target).catch((error) =>
      window.alert(`Sektion nicht umbenannt: ${writeFailureText(error)}`),
    );
  };

  const remove = async (section: Section) => {
    const count = counts.get(section.id) ?? 0;
    if (count > 0) {
      window.alert(sectionNotEmptyText(section.name, count));
      return;
    }
    if (!window.confirm(confirmDeleteSectionText(section.name))) return;
    try {
      const result = await deleteSection(section.id);
      // An article may have arrived since the list was drawn.
      if (!result.deleted) window.alert(sectionNotEmptyText(section.name, result.articleCount));
    } catch (error) {
      // Nothing deleted; the list shows what the database holds.
      window.alert(`Sektion nicht gelöscht: ${writeFailureText(error)}`);
    }
  };

  return (
    <Card title="Sektionen verwalten">
      <ul className="mt-3 mb-4 divide-y divide-line/60">
        {sections.length === 0 ? (
          <li className="py-2 text-sm text-mut">Noch keine Sektionen angelegt.</li>
        ) : (
          sections.map((s) => (
            <li key={s.id} className="flex items-center gap-3 py-2">
              <span className="h-3 w-3 shrink-0 rounded-full" style={{ backgroundColor: s.farbe }} />
              <span className="flex-1 font-medium">{s.name}</span>
              <span className="text-xs text-mut">{counts.get(s.id) ?? 0} Artikel</span>
              <button type="button" className="btn-icon" title="Umbenennen" aria-label="Umbenennen" onClick={() => rename(s)}>
                <Pencil size={14} />
              </button>
              <button
                type="button"
                className="btn-icon hover:border-bad/50 hover:text-bad"
                title="Löschen"
                aria-label="Löschen"
                onClick={() => remove(s)}
              >
                <Trash2 size={14} />
              </button>
            </li>
          ))
        )}
      </ul>
      <form className="flex flex-wrap items-center gap-2" onSubmit={submit}>
        <input
          className="input max-w-[220px]"
          placeholder="Neue Sektion, z. B. Rohre"
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        {SECTION_COLOURS.map((c) => (
          <button
            key={c}
            type="button"
            aria-label={`Farbe ${c}`}
            aria-pressed={c === farbe}
            className={`h-6 w-6 rounded-full border-2 transition-transform ${c === farbe ? "scale-110 border-ink" : "border-transparent"}`}
            style={{ backgroundColor: c }}
            onClick={() => setFarbe(c)}
          />
        ))}
        <button type="submit" className="btn btn-acc" disabled={name.trim() === ""}>
          <Plus size={15} /> Anlegen
        </button>
      </form>
    </Card>
  );
}

type Flash = (message: string) => void;

function DataCard({ showFlash }: { showFlash: Flash }) {
  const restoreInput = useRef<HTMLInputElement>(null);
  const csvInput = useRef<HTMLInputElement>(null);

  const saveBackup = () => saveExport("Sicherung", exportBackupJson, backupFileName(), JSON_MEDIA_TYPE);
  const saveArticles = () => saveExport("CSV-Export", exportArticlesCsv, articlesCsvFileName(), CSV_MEDIA_TYPE);

  const restoreFromFile = async (file: File) => {
    if (
      !window.confirm(
        "Achtung: Die Wiederherstellung ERSETZT alle vorhandenen Daten (Sektionen, Artikel, Bewegungen, Inventuren). Fortfahren?",
      )
    )
      return;
    try {
      await restoreBackupJson(await readUtf8File(file));
      showFlash("Sicherung erfolgreich wiederhergestellt. ✓");
    } catch (error) {
      window.alert("Import fehlgeschlagen: " + writeFailureText(error));
    }
  };

  const importCsvFromFile = async (file: File) => {
    try {
      showFlash(csvImportFlash(await importArticlesCsv(await readTextFile(file))));
    } catch (error) {
      window.alert("CSV-Import fehlgeschlagen: " + writeFailureText(error));
    }
  };

  // The input is emptied at once, so picking the same file again starts again.
  const picked = (action: (file: File) => Promise<void>) => (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = "";
    if (file) void action(file);
  };

  return (
    <Card title="Daten & Sicherung">
      <p className="mt-1 mb-3 text-xs text-mut">
        Alle Daten liegen lokal in diesem Browser. Regelmäßige JSON-Sicherungen werden empfohlen.
      </p>
      <div className="flex flex-wrap gap-2">
        <button type="button" className="btn" onClick={saveBackup}>
          <Download size={15} /> Sicherung (JSON)
        </button>
        <button type="button" className="btn" onClick={saveArticles}>
          <Download size={15} /> Artikelliste (CSV)
        </button>
        <button type="button" className="btn" onClick={() => restoreInput.current?.click()}>
          <Upload size={15} /> Sicherung wiederherstellen
        </button>
        <button type="button" className="btn" onClick={() => csvInput.current?.click()}>
          <Upload size={15} /> Artikel aus CSV importieren
        </button>
      </div>
      <input ref={restoreInput} type="file" accept=".json" hidden data-testid="restore-file" onChange={picked(restoreFromFile)} />
      <input ref={csvInput} type="file" accept=".csv,.txt" hidden data-testid="csv-file" onChange={picked(importCsvFromFile)} />
      <p className="mt-3 text-xs text-mut">
        CSV-Format: Artikelnummer;Name;Sektion;Menge;Einheit;Mindestbestand;Lagerort;Preis;Notiz
      </p>
    </Card>
  );
}

function readStoredKey(): string | null {
  try {
    return window.localStorage.getItem(API_KEY_STORAGE_KEY);
  } catch {
    return null;
  }
}

type TestStatus = { state: "none" } | { state: "running" } | { state: "ok" } | { state: "failed"; text: string };

function AiKeyCard() {
  const [field, setField] = useState(() => (typeof window === "undefined" ? "" : (readStoredKey() ?? "")));
  const [saved, setSaved] = useState(false);
  const [keyError, setKeyError] = useState<string | null>(null);
  const [test, setTest] = useState<TestStatus>({ state: "none" });

  const change = (text: string) => {
    setField(text);
    setSaved(false);
    setKeyError(null);
    setTest({ state: "none" });
  };

  const saveApiKey = () => {
    setKeyError(null);
    const checked = checkApiKey(field);
    if ("error" in checked) {
      setKeyError(checked.error);
      return;
    }
    try {
      if (checked.key === "") window.localStorage.removeItem(API_KEY_STORAGE_KEY);
      else window.localStorage.setItem(API_KEY_STORAGE_KEY, checked.key);
    } catch {
      return; // storage refused: nothing shown, the mark stays off
    }
    setSaved(true);
  };

  const runConnectionTest = async () => {
    setTest({ state: "running" });
    try {
      await testAssistantConnection(readStoredKey() ?? undefined);
      setTest({ state: "ok" });
    } catch (error) {
      setTest({ state: "failed", text: connectionFailureText(errorMessage(error)) });
    }
  };

  const code = (text: string) => <code className="rounded bg-bg2 px-1 py-0.5">{text}</code>;
  return (
    <Card title="KI-Assistent">
      <p className="mt-1 mb-3 text-xs text-mut">
        Der KI-Assistent braucht einen <strong>Anthropic-API-Schlüssel</strong> (beginnt mit {code(`${API_KEY_PREFIX}…`)},
        erhältlich unter {CONSOLE_HOST}). Der Schlüssel wird nur lokal in diesem Browser gespeichert; bei einem
        Server-Deployment kann stattdessen die Umgebungsvariable {code("ANTHROPIC_API_KEY")} gesetzt werden.
      </p>
      <div className="flex gap-2">
        <input
          className="input"
          type="password"
          autoComplete="off"
          placeholder={`${API_KEY_PREFIX}…`}
          value={field}
          onChange={(e) => change(e.target.value)}
        />
        <button type="button" className="btn btn-acc shrink-0" onClick={saveApiKey}>
          {saved ? (
            <>
              <Check size={15} /> Gespeichert
            </>
          ) : (
            "Speichern"
          )}
        </button>
        <button
          type="button"
          className="btn shrink-0"
          title="Prüft, ob der KI-Assistent antwortet"
          disabled={test.state === "running"}
          onClick={runConnectionTest}
        >
          {test.state === "running" ? <LoaderCircle size={15} className="animate-spin" /> : <Zap size={15} />} Verbindung
          testen
        </button>
      </div>
      {keyError !== null && <p className="mt-2 text-xs text-bad">{keyError}</p>}
      {test.state === "ok" && (
        <p className="mt-2 flex items-center gap-1 text-xs text-ok">
          <BadgeCheck size={13} /> Verbindung erfolgreich – der KI-Assistent ist einsatzbereit!
        </p>
      )}
      {test.state === "failed" && <p className="mt-2 text-xs text-bad">{test.text}</p>}
    </Card>
  );
}

function DangerZoneCard({ showFlash }: { showFlash: Flash }) {
  const deleteAll = async () => {
    if (!window.confirm("Wirklich ALLE Daten löschen? (Sektionen, Artikel, Bewegungen, Inventuren)")) return;
    if (!window.confirm("Letzte Warnung: Das kann nicht rückgängig gemacht werden. Vorher ggf. eine JSON-Sicherung exportieren!"))
      return;
    try {
      await deleteAllData();
    } catch (error) {
      window.alert("Löschen fehlgeschlagen: " + writeFailureText(error));
      return;
    }
    try {
      window.localStorage.removeItem(STOCKTAKE_STORAGE_KEY);
    } catch {
      // The data is gone; a stocktake entry that cannot be removed refers to nothing.
    }
    showFlash("Alle Daten wurden gelöscht.");
  };

  return (
    <Card title="Gefahrenzone" titleClass="text-bad" className="card border-bad/30 p-5">
      <p className="mt-1 mb-3 text-xs text-mut">Löscht alle Sektionen, Artikel, Bewegungen und Inventuren unwiderruflich.</p>
      <button type="button" className="btn btn-danger" onClick={deleteAll}>
        <Trash2 size={15} /> Alle Daten löschen
      </button>
    </Card>
  );
}
