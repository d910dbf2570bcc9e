import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

const nav = vi.hoisted(() => ({ pathname: "/" }));
vi.mock("next/navigation", () => ({ usePathname: () => nav.pathname }));

import { AppSidebar, isNavActive, NAV_ITEMS } from "./AppSidebar";

afterEach(cleanup);

describe("active navigation entry", () => {
  it.each([
    ["/dashboard", "Dashboard"],
    ["/dashboard.html", "Dashboard"],
    ["/artikel", "Artikel"],
    ["/artikel/", "Artikel"],
    ["/ki", "KI-Assistent"],
    ["/einstellungen", "Einstellungen"],
    ["/impressum", null],
    ["/datenschutz", null],
    ["/", null],
    ["", null],
  ])("%j marks %s", (pathname, label) => {
    const active = NAV_ITEMS.filter((item) => isNavActive(pathname, item.href)).map((item) => item.label);
    expect(active).toEqual(label ? [label] : []);
  });

  it("the rendered sidebar marks exactly the current entry", () => {
    nav.pathname = "/bewegungen";
    render(<AppSidebar />);
    const links = NAV_ITEMS.map((item) => screen.getByRole("link", { name: item.label }));
    expect(links.map((a) => a.getAttribute("href"))).toEqual([
      "/dashboard", "/artikel", "/inventur", "/einkauf", "/bewegungen", "/ki", "/einstellungen",
    ]);
    const marked = links.filter((a) => a.classList.contains("text-acc")).map((a) => a.textContent);
    expect(marked).toEqual(["Bewegungen"]);
    expect(links[4].classList.contains("hover:bg-bg2")).toBe(false);
    expect(screen.getByRole("link", { name: "Impressum" }).getAttribute("href")).toBe("/impressum");
    expect(screen.getByRole("link", { name: "Datenschutz" }).getAttribute("href")).toBe("/datenschutz");
  });
});
