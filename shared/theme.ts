// Light/dark theme: the root element's data-theme attribute is the source of
// truth, window storage keeps the last choice for the next document load.

export type Theme = "light" | "dark";

export const THEME_STORAGE_KEY = "kistenwart.theme";
export const THEME_CHANGE_EVENT = "kistenwart:theme";

/**
 * Runs inline as the first script of the body, before anything is painted.
 * Only the exact value "light" switches; storage errors leave the page dark.
 */
export const THEME_SCRIPT = `try{if(window.localStorage.getItem(${JSON.stringify(
  THEME_STORAGE_KEY,
)})==="light")document.documentElement.setAttribute("data-theme","light")}catch(e){}`;

export function readTheme(): Theme {
  if (typeof document === "undefined") return "dark";
  return document.documentElement.getAttribute("data-theme") === "light" ? "light" : "dark";
}

export function applyTheme(theme: Theme): void {
  const root = document.documentElement;
  if (theme === "light") root.setAttribute("data-theme", "light");
  else root.removeAttribute("data-theme");
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, theme);
  } catch {
    // Storage unavailable: the change holds for the open document only.
  }
  window.dispatchEvent(new Event(THEME_CHANGE_EVENT));
}
