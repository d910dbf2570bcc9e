import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createArticle, ensureSection } from "@/store";
import { resetDbForTests } from "@/store/db";
import { articleInput } from "@/store/testing";

// The camera: every scan the test makes reaches the dialog's running reader.
const camera = vi.hoisted(() => ({ read: (_text: string) => {}, stop: () => {} }));
vi.mock("next/navigation", () => ({ useSearchParams: () => new URLSearchParams("") }));
vi.mock("@zxing/browser", () => ({
  BrowserMultiFormatReader: class {
    async decodeFromVideoDevice(_id: unknown, _video: unknown, cb: (r: unknown, e: unknown, c: unknown) => void) {
      const controls = { stop: () => camera.stop() };
      camera.read = (text) => cb({ getText: () => text }, undefined, controls);
      return controls;
    }
  },
}));
const { ArticlesPage } = await import("./ArticlesPage");

const searchField = () => screen.getByPlaceholderText("Suchen oder Barcode scannen, Enter bucht …") as HTMLInputElement;

beforeEach(async () => {
  await resetDbForTests();
  const s = await ensureSection("Rohre");
  await createArticle(articleInput({ artikelnummer: "R-1001", name: "Rohr", sectionId: s }));
  await createArticle(articleInput({ artikelnummer: "D-1", name: "Doppel eins", sectionId: s }));
  await createArticle(articleInput({ artikelnummer: "d-1", name: "Doppel zwei", sectionId: s }));
  await createArticle(articleInput({ artikelnummer: "P-1", name: "Platte", sectionId: s }));
});
afterEach(() => cleanup());

describe("ArticlesPage camera scan", () => {
  test.each([
    { code: "r-1001", booking: "Buchung: Rohr" },
    { code: "D-1", booking: null }, // two articles with that number
    { code: "Platte", booking: null }, // one listed article, but a scan has no fallback
    { code: "X-9", booking: null },
  ])("scanning $code → $booking", async ({ code, booking }) => {
    const stop = vi.fn();
    camera.stop = stop;
    render(<ArticlesPage />);
    fireEvent.click(await screen.findByRole("button", { name: /Scannen/ }));
    expect(await screen.findByRole("heading", { name: "Barcode scannen" })).toBeTruthy();
    await waitFor(() => expect(document.querySelector("video")).toBeTruthy());
    await new Promise((r) => setTimeout(r, 0));
    camera.read(code);
    await waitFor(() => expect(screen.queryByRole("heading", { name: "Barcode scannen" })).toBeNull());
    expect(stop).toHaveBeenCalled();
    expect(searchField().value).toBe(code);
    if (booking) {
      expect((await screen.findByRole("dialog")).querySelector("h2")?.textContent).toBe(booking);
    } else {
      expect(screen.queryByRole("dialog")).toBeNull();
    }
  });
});
