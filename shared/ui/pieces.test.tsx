import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Modal } from "./Modal";
import { SectionBadge } from "./SectionBadge";
import { StatCard } from "./StatCard";

afterEach(cleanup);

describe("Modal", () => {
  function setup(breit?: boolean) {
    const onClose = vi.fn();
    const { container } = render(
      <Modal titel="Buchung: Dübel" onClose={onClose} breit={breit}>
        <input aria-label="Menge" />
      </Modal>,
    );
    const backdrop = container.firstElementChild as HTMLElement;
    const panel = screen.getByRole("dialog");
    return { onClose, backdrop, panel };
  }

  it("closes on the press on the backdrop itself, not on release", () => {
    const { onClose, backdrop } = setup();
    fireEvent.mouseDown(backdrop);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.mouseUp(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["the panel", (p: HTMLElement) => p],
    ["the heading", () => screen.getByRole("heading", { name: "Buchung: Dübel" })],
    ["an input", () => screen.getByLabelText("Menge")],
  ])("a press inside %s released over the backdrop keeps it open", (_, target) => {
    const { onClose, backdrop, panel } = setup();
    fireEvent.mouseDown(target(panel));
    fireEvent.mouseUp(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("closes through the button Schließen; Escape does nothing", () => {
    const { onClose, panel } = setup();
    fireEvent.keyDown(panel, { key: "Escape" });
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Schließen" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledWith();
  });

  it.each([
    [undefined, "max-w-lg"],
    [false, "max-w-lg"],
    [true, "max-w-2xl"],
  ])("breit=%s gives %s", (breit, width) => {
    const { panel } = setup(breit);
    expect(panel.classList.contains(width)).toBe(true);
    expect(panel.classList.contains(width === "max-w-lg" ? "max-w-2xl" : "max-w-lg")).toBe(false);
  });
});

describe("StatCard", () => {
  it.each([
    { tone: undefined, colour: "text-ink" },
    { tone: "normal" as const, colour: "text-ink" },
    { tone: "warn" as const, colour: "text-warn" },
    { tone: "ok" as const, colour: "text-ok" },
    { tone: "bad" as never, colour: "text-ink" },
  ])("tone $tone colours the figure $colour", ({ tone, colour }) => {
    render(<StatCard label="Lagerwert" wert="4.111,00 €" tone={tone} />);
    const figure = screen.getByText("4.111,00 €");
    const colours = [...figure.classList].filter((c) => /^text-(ink|warn|ok)$/.test(c));
    expect(colours).toEqual([colour]);
  });

  it.each([
    { sub: undefined, lines: 2 },
    { sub: "", lines: 2 },
    { sub: "in 4 Sektionen", lines: 3 },
  ])("sub $sub → $lines lines", ({ sub, lines }) => {
    const { container } = render(<StatCard label="Artikel" wert="14" sub={sub} />);
    expect(container.firstElementChild!.children).toHaveLength(lines);
    if (sub) expect(screen.getByText(sub).className).toBe("mt-1 text-xs text-mut");
  });

  it("shows the icon at the end of the caption row", () => {
    render(<StatCard label="Kritisch" wert="4" icon={<svg data-testid="icon" />} />);
    const row = screen.getByText("Kritisch").parentElement!;
    expect(row.lastElementChild).toBe(screen.getByTestId("icon"));
  });
});

describe("SectionBadge", () => {
  it.each([undefined, null])("without a section (%s) shows a muted dash", (sektion) => {
    const { container } = render(<SectionBadge sektion={sektion} />);
    expect(container.textContent).toBe("–");
    expect((container.firstElementChild as HTMLElement).className).toBe("text-mut");
  });

  it("shows a dot in the section colour and the name", () => {
    const { container } = render(<SectionBadge sektion={{ name: "Holz & Platten", farbe: "#38bdf8" }} />);
    expect(container.textContent).toBe("Holz & Platten");
    const dot = container.querySelector(".rounded-full") as HTMLElement;
    expect(dot.style.backgroundColor).toBe("rgb(56, 189, 248)");
  });
});
