// The CSV dialect of the program's spreadsheet files: byte order mark, ";"
// between fields, CR LF between records, double quotes where a field needs
// them, numbers with a decimal comma. The reader is tolerant of what
// spreadsheet programs and hand-edited files hold.

export const BOM = "\uFEFF";
export const SEPARATOR = ";";
export const RECORD_END = "\r\n";

/** Shortest text that reads back as the same number, "," for "."; null gives "". */
export function csvNumber(x: number | null | undefined): string {
  if (x === null || x === undefined) return "";
  return String(x).replace(".", ",");
}

/** A field as written: quoted (quotes doubled) when it holds ";", a quote or a line feed. */
export function csvField(value: string): string {
  return /[;"\n]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
}

/** The whole file text: BOM, header, one line per row, no line end after the last. */
export function csvDocument(header: string, rows: readonly (readonly string[])[]): string {
  const lines = [header];
  for (const row of rows) lines.push(row.map(csvField).join(SEPARATOR));
  return BOM + lines.join(RECORD_END);
}

const BLANK = /^\s*$/;
const FIELD_BLANK = /[ \t]/;

interface ScannedRecord {
  fields: string[];
  /** Index of the line feed that ended the record, or the text's length. */
  end: number;
  /** The text ended while a quote was still open. */
  open: boolean;
}

// Reads one record from `start`, as spreadsheet programs do: a double quote
// opens a quoted field only where the field begins (after leading blanks);
// anywhere else it is an ordinary character, so an inch mark ("1/2\"") stays
// in its field. Only an open quote holds ";", doubled quotes and, with
// `quotedLineFeeds`, line feeds; otherwise every line feed ends the record.
function scanRecord(text: string, start: number, quotedLineFeeds: boolean): ScannedRecord {
  const fields: string[] = [];
  let field = "";
  let quoted = false;
  let atFieldStart = true;
  let i = start;
  for (; i < text.length; i++) {
    const c = text[i];
    if (c === "\n" && (!quoted || !quotedLineFeeds)) break;
    if (quoted) {
      if (c === '"') {
        if (text[i + 1] === '"') {
          field += '"';
          i++;
        } else quoted = false;
      } else field += c;
    } else if (c === '"' && atFieldStart) {
      quoted = true;
      atFieldStart = false;
    } else if (c === SEPARATOR) {
      fields.push(field);
      field = "";
      atFieldStart = true;
    } else {
      field += c;
      if (!FIELD_BLANK.test(c)) atFieldStart = false;
    }
  }
  // A carriage return just before the line feed belongs to the line end.
  if (i < text.length && field.endsWith("\r")) field = field.slice(0, -1);
  fields.push(field);
  return { fields, end: i, open: quoted && i === text.length };
}

/** One record and the file line (from 1) it begins on. */
export interface CsvRecord {
  line: number;
  fields: string[];
}

/**
 * The records of a CSV text, each as its trimmed fields with the line it
 * begins on. One leading BOM is dropped; blank lines are skipped wherever they
 * stand. A line feed inside quotes stays in its field. A quote still open at
 * the end of the text ends its field at the end of its own line, and reading
 * goes on from the next line.
 */
export function readCsvLines(text: string): CsvRecord[] {
  const body = text.startsWith(BOM) ? text.slice(1) : text;
  const records: CsvRecord[] = [];
  let start = 0;
  let line = 1;
  while (start < body.length) {
    let rec = scanRecord(body, start, true);
    if (rec.open) rec = scanRecord(body, start, false);
    const lineEnd = rec.end;
    const raw = body.slice(start, lineEnd);
    start = lineEnd + 1;
    const first = line;
    for (let k = raw.indexOf("\n"); k >= 0; k = raw.indexOf("\n", k + 1)) line++;
    line++;
    if (BLANK.test(raw)) continue;
    records.push({ line: first, fields: rec.fields.map((f) => f.trim()) });
  }
  return records;
}

/** The records of a CSV text as their trimmed fields (see `readCsvLines`). */
export function readCsvRecords(text: string): string[][] {
  return readCsvLines(text).map((r) => r.fields);
}
