// Test-only entry, bundled by e2e/lib/bundle.mjs and injected into a page:
// the file operations that no page offers yet, driven by browser tests and
// benchmarks. Never part of the web export.
import Dexie from "dexie";
import { exportArticlesCsv, importArticlesCsv } from "@/shared/files/articlesCsv";
import { exportBackupJson, restoreBackupJson } from "@/shared/files/backup";
import { articlesCsvFileName, backupFileName, CSV_MEDIA_TYPE, downloadFile, JSON_MEDIA_TYPE } from "@/shared/files/download";
import { readTextFile } from "@/shared/files/textDecoding";

// Dexie turns on its debug mode (long stack traces) for pages served from
// 127.0.0.1; the desktop window's origin never has it, so neither does this copy.
Dexie.debug = false;

const files = {
  exportArticlesCsv,
  importArticlesCsv,
  exportBackupJson,
  restoreBackupJson,
  readTextFile,
  downloadFile,
  articlesCsvFileName,
  backupFileName,
  CSV_MEDIA_TYPE,
  JSON_MEDIA_TYPE,
};

(globalThis as unknown as { __kbFiles: typeof files }).__kbFiles = files;
