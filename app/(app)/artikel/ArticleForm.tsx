"use client";
// Creates an article or edits its master data. The stock is never written
// here: a new article gets its start stock through createArticle, and an edit
// leaves stock and journal alone.

import { Camera, Trash2 } from "lucide-react";
import { useRef, useState, type FormEvent, type ReactNode } from "react";
import { errorText } from "@/shared/errorText";
import { shrinkToJpeg } from "@/shared/photos";
import { ArticleThumbnail } from "@/shared/ui/ArticleThumbnail";
import { Modal } from "@/shared/ui/Modal";
import { articlesByNumberIgnoringCase, createArticle, ensureSection, UNITS, updateArticle, type Article, type Section } from "@/store";
import {
  buildRecord,
  checkFields,
  initialFields,
  isNumberTaken,
  numberTakenText,
  numberToSave,
  photoErrorText,
  startStock,
  type ArticleFormFields,
} from "./articleFormLogic";

export interface ArticleFormProps {
  artikel?: Article;
  sections: readonly Section[];
  onClose: () => void;
}

export function ArticleForm({ artikel, sections, onClose }: ArticleFormProps) {
  // The mode is fixed for the dialog's life.
  const [edit] = useState(() => artikel);
  const [fields, setFields] = useState<ArticleFormFields>(() => initialFields(artikel, sections));
  const [bild, setBild] = useState<Blob | null>(() => artikel?.bild ?? null);
  const [fehler, setFehler] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // A section made through "Neu" may be selected before the live list shows it.
  const [madeSection, setMadeSection] = useState<{ id: number; name: string } | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  const set = (key: keyof ArticleFormFields) => (value: string) => setFields((f) => ({ ...f, [key]: value }));

  async function newSection() {
    const answer = window.prompt("Name der neuen Sektion:");
    const name = answer?.trim() ?? "";
    if (name === "") return;
    try {
      const id = await ensureSection(name);
      setMadeSection({ id, name });
      setFields((f) => ({ ...f, sectionId: String(id) }));
    } catch (err) {
      // The selection stays as it was; the form says why.
      setFehler(errorText(err));
    }
  }

  async function pickPhoto(files: FileList | null) {
    const file = files?.[0];
    // Emptied at once so choosing the same file again fires a change.
    if (fileInput.current) fileInput.current.value = "";
    if (!file) return;
    try {
      setBild(await shrinkToJpeg(file));
    } catch (err) {
      setFehler(photoErrorText(err));
    }
  }

  async function submit(e: FormEvent) {
    e.preventDefault();
    if (busy) return;
    setFehler(null);
    const check = checkFields(fields);
    if (!check.ok) {
      setFehler(check.fehler);
      return;
    }
    setBusy(true);
    try {
      const nummer = numberToSave(fields, Date.now());
      const record = buildRecord(fields, nummer, bild);
      const same = await articlesByNumberIgnoringCase(nummer);
      if (isNumberTaken(same, nummer, edit?.id)) {
        setFehler(numberTakenText(nummer));
        setBusy(false);
        return;
      }
      if (edit) {
        await updateArticle(edit.id, record);
      } else {
        await createArticle({ ...record, menge: startStock(fields) });
      }
    } catch (err) {
      setFehler(errorText(err));
      setBusy(false);
      return;
    }
    onClose();
  }

  const sectionKnown = sections.some((s) => String(s.id) === fields.sectionId);
  const unitKnown = (UNITS as readonly string[]).includes(fields.einheit);
  const fotoName = fields.name.trim() === "" ? "Artikel" : fields.name;

  return (
    <Modal titel={edit ? "Artikel bearbeiten" : "Neuer Artikel"} onClose={onClose} breit>
      <form onSubmit={submit} className="space-y-4">
        <div className="grid grid-cols-2 gap-3">
          <Field id="af-nummer" label="Artikelnummer">
            <input
              id="af-nummer"
              className="input"
              type="text"
              placeholder="leer = automatisch"
              value={fields.artikelnummer}
              onChange={(e) => set("artikelnummer")(e.target.value)}
            />
          </Field>
          <Field id="af-sektion" label="Sektion *">
            <div className="flex gap-2">
              <select
                id="af-sektion"
                className="input"
                value={fields.sectionId}
                onChange={(e) => set("sectionId")(e.target.value)}
              >
                {fields.sectionId === "" && <option value="">– keine –</option>}
                {!sectionKnown && fields.sectionId !== "" && (
                  <option value={fields.sectionId}>
                    {madeSection && String(madeSection.id) === fields.sectionId ? madeSection.name : "– gelöschte Sektion –"}
                  </option>
                )}
                {sections.map((s) => (
                  <option key={s.id} value={String(s.id)}>
                    {s.name}
                  </option>
                ))}
              </select>
              <button type="button" className="btn" onClick={newSection}>
                Neu
              </button>
            </div>
          </Field>
        </div>

        <Field id="af-name" label="Name *">
          <input
            id="af-name"
            className="input"
            type="text"
            placeholder="z. B. PVC-U Rohr DN 50"
            autoFocus
            value={fields.name}
            onChange={(e) => set("name")(e.target.value)}
          />
        </Field>

        <div className="grid grid-cols-2 gap-3 sm:grid-cols-3">
          {edit ? (
            <div>
              <span className="label">Bestand</span>
              <p className="py-2 text-sm text-mut">Über Buchungen ändern</p>
            </div>
          ) : (
            <Decimal id="af-anfang" label="Anfangsbestand" value={fields.anfangsbestand} onChange={set("anfangsbestand")} />
          )}
          <Field id="af-einheit" label="Einheit">
            <select id="af-einheit" className="input" value={fields.einheit} onChange={(e) => set("einheit")(e.target.value)}>
              {UNITS.map((u) => (
                <option key={u} value={u}>
                  {u}
                </option>
              ))}
              {!unitKnown && <option value={fields.einheit}>{fields.einheit}</option>}
            </select>
          </Field>
          <Decimal id="af-min" label="Mindestbestand" placeholder="optional" value={fields.mindestbestand} onChange={set("mindestbestand")} />
          <Decimal id="af-ek" label="EK-Preis (€ / Einheit)" placeholder="Einkauf" value={fields.ekPreis} onChange={set("ekPreis")} />
          <Decimal id="af-vk" label="VK-Preis (€ / Einheit)" placeholder="Verkauf" value={fields.vkPreis} onChange={set("vkPreis")} />
          <Text id="af-lieferant" label="Lieferant" placeholder="z. B. Vessler" value={fields.lieferant} onChange={set("lieferant")} />
          <Decimal id="af-gewicht" label="Gewicht (kg / Einheit)" placeholder="optional" value={fields.gewicht} onChange={set("gewicht")} />
          <Text id="af-masse" label="Maße" placeholder="z. B. 2000 × 1000 × 10 mm" value={fields.masse} onChange={set("masse")} />
          <Text id="af-lagerort" label="Lagerort" placeholder="z. B. Halle 1 · Regal A2" value={fields.lagerort} onChange={set("lagerort")} />
        </div>

        <div>
          <span className="label">Foto</span>
          <div className="flex items-center gap-3">
            <ArticleThumbnail blob={bild} name={fotoName} />
            <button type="button" className="btn" onClick={() => fileInput.current?.click()}>
              <Camera size={15} />
              {bild ? "Foto ändern" : "Foto aufnehmen / wählen"}
            </button>
            {bild && (
              <button
                type="button"
                className="btn-icon hover:text-bad"
                title="Foto entfernen"
                aria-label="Foto entfernen"
                onClick={() => setBild(null)}
              >
                <Trash2 size={15} />
              </button>
            )}
            <input
              ref={fileInput}
              type="file"
              accept="image/*"
              className="hidden"
              data-testid="foto-datei"
              onChange={(e) => pickPhoto(e.target.files)}
            />
          </div>
        </div>

        <Text id="af-notiz" label="Notiz" value={fields.notiz} onChange={set("notiz")} />

        {fehler && <p className="text-sm text-bad">{fehler}</p>}
        <div className="flex justify-end gap-2">
          <button type="button" className="btn" onClick={onClose}>
            Abbrechen
          </button>
          <button type="submit" className="btn btn-acc" disabled={busy}>
            {edit ? "Speichern" : "Anlegen"}
          </button>
        </div>
      </form>
    </Modal>
  );
}

function Field({ id, label, children }: { id: string; label: string; children: ReactNode }) {
  return (
    <div className="min-w-0">
      <label className="label" htmlFor={id}>
        {label}
      </label>
      {children}
    </div>
  );
}

interface InputProps {
  id: string;
  label: string;
  placeholder?: string;
  value: string;
  onChange: (value: string) => void;
}

function Text({ id, label, placeholder, value, onChange }: InputProps) {
  return (
    <Field id={id} label={label}>
      <input id={id} className="input" type="text" placeholder={placeholder} value={value} onChange={(e) => onChange(e.target.value)} />
    </Field>
  );
}

// Text input with the decimal keyboard; read with parseDecimal on save.
function Decimal({ id, label, placeholder, value, onChange }: InputProps) {
  return (
    <Field id={id} label={label}>
      <input
        id={id}
        className="input"
        type="text"
        inputMode="decimal"
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </Field>
  );
}
