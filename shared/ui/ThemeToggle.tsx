"use client";
// Theme switch: compact icon button for the sidebar, two buttons for settings.
// Every mounted toggle follows the theme event, so they never disagree.

import { Moon, Sun } from "lucide-react";
import { useEffect, useState } from "react";
import { applyTheme, readTheme, THEME_CHANGE_EVENT, type Theme } from "@/shared/theme";

export function ThemeToggle({ kompakt = false }: { kompakt?: boolean }) {
  // Starts dark so the prerendered markup matches the first client render.
  const [theme, setTheme] = useState<Theme>("dark");

  useEffect(() => {
    const sync = () => setTheme(readTheme());
    sync();
    window.addEventListener(THEME_CHANGE_EVENT, sync);
    return () => window.removeEventListener(THEME_CHANGE_EVENT, sync);
  }, []);

  if (kompakt) {
    const dark = theme === "dark";
    return (
      <button
        type="button"
        className="btn-icon"
        title={dark ? "Zum hellen Modus wechseln" : "Zum dunklen Modus wechseln"}
        onClick={() => applyTheme(dark ? "light" : "dark")}
      >
        {dark ? <Sun size={14} /> : <Moon size={14} />}
      </button>
    );
  }

  return (
    <div className="flex gap-2">
      <button
        type="button"
        className={theme === "light" ? "btn btn-acc" : "btn"}
        onClick={() => applyTheme("light")}
      >
        <Sun size={15} /> Hell
      </button>
      <button
        type="button"
        className={theme === "dark" ? "btn btn-acc" : "btn"}
        onClick={() => applyTheme("dark")}
      >
        <Moon size={15} /> Dunkel
      </button>
    </div>
  );
}
