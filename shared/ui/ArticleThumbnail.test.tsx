import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ArticleThumbnail } from "./ArticleThumbnail";

let made: string[];
let revoked: string[];

beforeEach(() => {
  made = [];
  revoked = [];
  let n = 0;
  URL.createObjectURL = vi.fn(() => {
    const url = `blob:test/${++n}`;
    made.push(url);
    return url;
  });
  URL.revokeObjectURL = vi.fn((url: string) => void revoked.push(url));
});
afterEach(cleanup);

const jpeg = () => new Blob([new Uint8Array([0xff, 0xd8, 0xff])], { type: "image/jpeg" });

describe("ArticleThumbnail", () => {
  it.each([
    { gross: false, fit: "object-cover" },
    { gross: true, fit: "object-contain" },
  ])("gross=$gross shows the photo with $fit", ({ gross, fit }) => {
    render(<ArticleThumbnail blob={jpeg()} name="Dübel" gross={gross} />);
    const img = screen.getByRole("img", { name: "Dübel" }) as HTMLImageElement;
    expect(img.getAttribute("src")).toBe(made.at(-1));
    expect(img.classList.contains(fit)).toBe(true);
  });

  it("revokes the URL when the blob changes and when it goes away", () => {
    const { rerender, unmount } = render(<ArticleThumbnail blob={jpeg()} name="A" />);
    const first = made.at(-1)!;
    rerender(<ArticleThumbnail blob={jpeg()} name="A" />);
    const second = made.at(-1)!;
    expect(second).not.toBe(first);
    expect(revoked).toContain(first);
    expect(screen.getByRole("img").getAttribute("src")).toBe(second);
    unmount();
    expect(revoked).toContain(second);
    // every URL made is given back
    expect([...revoked].sort()).toEqual([...made].sort());
  });

  it("without a photo: a placeholder box when small, nothing when large", () => {
    const small = render(<ArticleThumbnail blob={null} name="A" />);
    expect(small.container.querySelector(".lucide-package")).not.toBeNull();
    expect(small.container.querySelector("img")).toBeNull();
    small.unmount();
    const large = render(<ArticleThumbnail blob={null} name="A" gross />);
    expect(large.container.innerHTML).toBe("");
    expect(made).toEqual([]);
  });
});
