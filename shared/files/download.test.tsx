import { afterEach, describe, expect, test, vi } from "vitest";
import { articlesCsvFileName, backupFileName, downloadFile, movementsCsvFileName } from "./download";

afterEach(() => vi.restoreAllMocks());

describe("export file names take the UTC date", () => {
  test.each([
    ["2026-12-14T12:00:00Z", "2026-12-14"],
    // 00:30 in Central European time is still the 14th in UTC.
    ["2026-12-15T00:30:00+01:00", "2026-12-14"],
    ["2026-01-05T23:59:59.999Z", "2026-01-05"],
  ])("%s → %s", (iso, day) => {
    const now = new Date(iso);
    expect([backupFileName(now), articlesCsvFileName(now), movementsCsvFileName(now)]).toEqual([
      `kistenwart-sicherung-${day}.json`,
      `kistenwart-artikel-${day}.csv`,
      `kistenwart-bewegungen-${day}.csv`,
    ]);
  });
});

test("downloadFile activates one detached link to a UTF-8 blob of that type and revokes its URL after the click", async () => {
  const events: string[] = [];
  let blob: Blob | undefined;
  URL.createObjectURL = vi.fn((b: Blob) => {
    blob = b;
    events.push("create");
    return "blob:kistenwart://localhost/1";
  });
  URL.revokeObjectURL = vi.fn((u: string) => events.push(`revoke ${u}`));
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    events.push(`click ${this.download} ${this.getAttribute("href")} connected=${this.isConnected}`);
  });

  downloadFile("\uFEFFDatum;Artikel\r\nÄ", "kistenwart-bewegungen-2026-12-14.csv", "text/csv;charset=utf-8");

  expect(events).toEqual([
    "create",
    "click kistenwart-bewegungen-2026-12-14.csv blob:kistenwart://localhost/1 connected=false",
    "revoke blob:kistenwart://localhost/1",
  ]);
  expect(blob!.type).toBe("text/csv;charset=utf-8");
  const bytes = await new Promise<Uint8Array>((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.readAsArrayBuffer(blob!);
  });
  expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
  expect(new TextDecoder().decode(bytes.slice(3))).toBe("Datum;Artikel\r\nÄ");
  expect(document.body.querySelector("a")).toBeNull();
});
