import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyTheme, readTheme, THEME_CHANGE_EVENT, THEME_SCRIPT, THEME_STORAGE_KEY } from "@/shared/theme";
import { ThemeToggle } from "@/shared/ui/ThemeToggle";

const root = () => document.documentElement;

beforeEach(() => {
  root().removeAttribute("data-theme");
  window.localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("inline theme script", () => {
  it.each([
    { stored: "light", want: "light" },
    { stored: null, want: null },
    { stored: "dark", want: null },
    { stored: "Light", want: null },
    { stored: "", want: null },
    { stored: " light", want: null },
    { stored: '"light"', want: null },
  ])("stored $stored → data-theme $want", ({ stored, want }) => {
    if (stored !== null) window.localStorage.setItem(THEME_STORAGE_KEY, stored);
    new Function(THEME_SCRIPT)();
    expect(root().getAttribute("data-theme")).toBe(want);
  });

  it("leaves the page dark when storage cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(() => new Function(THEME_SCRIPT)()).not.toThrow();
    expect(root().hasAttribute("data-theme")).toBe(false);
  });
});

describe("readTheme", () => {
  it.each([
    [null, "dark"],
    ["light", "light"],
    ["dark", "dark"],
    ["LIGHT", "dark"],
    ["", "dark"],
    ["blue", "dark"],
  ])("data-theme %j → %s", (attr, want) => {
    if (attr !== null) root().setAttribute("data-theme", attr);
    expect(readTheme()).toBe(want);
  });
});

describe("applyTheme", () => {
  it.each([
    { theme: "light" as const, attr: "light" },
    { theme: "dark" as const, attr: null },
  ])("$theme sets the attribute, stores the choice and notifies listeners before returning", ({ theme, attr }) => {
    root().setAttribute("data-theme", theme === "light" ? "dark" : "light");
    const seen: (string | null)[] = [];
    const listener = () => seen.push(root().getAttribute("data-theme"));
    window.addEventListener(THEME_CHANGE_EVENT, listener);
    applyTheme(theme);
    window.removeEventListener(THEME_CHANGE_EVENT, listener);
    expect(root().getAttribute("data-theme")).toBe(attr);
    expect(window.localStorage.getItem(THEME_STORAGE_KEY)).toBe(theme);
    expect(seen).toEqual([attr]);
  });

  it("still switches the open document and notifies when storage refuses the write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const listener = vi.fn();
    window.addEventListener(THEME_CHANGE_EVENT, listener);
    expect(() => applyTheme("light")).not.toThrow();
    window.removeEventListener(THEME_CHANGE_EVENT, listener);
    expect(readTheme()).toBe("light");
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

describe("ThemeToggle", () => {
  it("compact: offers the other theme and switches to it", () => {
    render(<ThemeToggle kompakt />);
    const button = screen.getByRole("button");
    expect(button.title).toBe("Zum hellen Modus wechseln");
    expect(button.querySelector(".lucide-sun")).not.toBeNull();
    fireEvent.click(button);
    expect(readTheme()).toBe("light");
    expect(button.title).toBe("Zum dunklen Modus wechseln");
    expect(button.querySelector(".lucide-moon")).not.toBeNull();
    fireEvent.click(button);
    expect(readTheme()).toBe("dark");
    expect(window.localStorage.getItem(THEME_STORAGE_KEY)).toBe("dark");
  });

  it("picks up a theme already set before it mounted", () => {
    root().setAttribute("data-theme", "light");
    render(<ThemeToggle kompakt />);
    expect(screen.getByRole("button").title).toBe("Zum dunklen Modus wechseln");
  });

  it("full form marks the current theme, and every mounted toggle follows a change", () => {
    render(
      <>
        <ThemeToggle kompakt />
        <ThemeToggle />
      </>,
    );
    const hell = screen.getByRole("button", { name: "Hell" });
    const dunkel = screen.getByRole("button", { name: "Dunkel" });
    const compact = screen.getByTitle("Zum hellen Modus wechseln");
    expect([hell.className, dunkel.className]).toEqual(["btn", "btn btn-acc"]);

    fireEvent.click(hell);
    expect([hell.className, dunkel.className]).toEqual(["btn btn-acc", "btn"]);
    expect(compact.title).toBe("Zum dunklen Modus wechseln");

    fireEvent.click(compact);
    expect([hell.className, dunkel.className]).toEqual(["btn", "btn btn-acc"]);
  });

  it("pressing the current theme stores it again and dispatches the event", () => {
    render(<ThemeToggle />);
    const listener = vi.fn();
    window.addEventListener(THEME_CHANGE_EVENT, listener);
    fireEvent.click(screen.getByRole("button", { name: "Dunkel" }));
    window.removeEventListener(THEME_CHANGE_EVENT, listener);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(window.localStorage.getItem(THEME_STORAGE_KEY)).toBe("dark");
    expect(readTheme()).toBe("dark");
  });
});
