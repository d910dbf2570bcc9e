// Print window: the fixed document frame around a print body, and opening it
// in a separate window that prints itself once loaded.

export interface PrintDocument {
  title: string;
  /** Body markup; record texts in it are already escaped. */
  body: string;
}

export const POPUP_BLOCKED_MESSAGE =
  "Das Druckfenster wurde vom Popup-Blocker verhindert – bitte Popups für Kistenbote erlauben.";

export const PRINT_STYLE = [
  // No standard ligatures: some sans fonts draw "Nr." as "№".
  "body{font-family:system-ui,'Segoe UI',Arial,sans-serif;font-variant-ligatures:no-common-ligatures;color:#111;margin:28px}",
  "h1{font-size:20px;margin:0 0 2px}",
  ".sub{color:#666;font-size:12px;margin:0 0 18px}",
  "table{border-collapse:collapse;width:100%;font-size:13px}",
  "th,td{border:1px solid #bbb;padding:6px 8px;text-align:left;vertical-align:top}",
  "th{background:#f2f2f2}",
  ".r{text-align:right}",
  ".etikett{display:flex;flex-direction:column;align-items:center;gap:6px;border:1px dashed #999;border-radius:8px;padding:18px;width:280px;margin:0 auto;text-align:center}",
  ".nr{font-family:ui-monospace,Consolas,monospace;font-size:18px;font-weight:700;letter-spacing:1px}",
  ".name{font-size:13px}",
  ".ort{font-size:11px;color:#555}",
].join("\n");

const HTML_ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };

/** Escapes the four characters that could break out of text or a quoted attribute. */
export function escapeHtml(text: string): string {
  return String(text).replace(/[&<>"]/g, (c) => HTML_ESCAPES[c]);
}


export function buildPrintHtml(title: string, body: string): string {
  return (
    "<!doctype html>\n" +
    '<html lang="de">\n<head>\n<meta charset="utf-8">\n' +
    `<title>${escapeHtml(title)}</title>\n` +
    `<style>\n${PRINT_STYLE}\n</style>\n</head>\n<body>\n` +
    body +
    '\n<script>window.addEventListener("load",function(){window.print()});</script>\n' +
    "</body>\n</html>\n"
  );
}

/**
 * Asks for the blank print window. Must run inside the user's click: the
 * desktop web view refuses a window asked for after an await. Shows the
 * popup-blocker alert and gives null when the window is refused.
 */
export function openBlankPrintWindow(width = 820, height = 900): Window | null {
  const win = window.open("", "_blank", `width=${width},height=${height}`);
  if (!win) window.alert(POPUP_BLOCKED_MESSAGE);
  return win;
}

export function writePrintDocument(win: Window, title: string, body: string): void {
  win.document.open();
  win.document.write(buildPrintHtml(title, body));
  win.document.close();
}

export function openPrintWindow(title: string, body: string, width = 820, height = 900): void {
  const win = openBlankPrintWindow(width, height);
  if (win) writePrintDocument(win, title, body);
}
