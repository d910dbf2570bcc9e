// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { blobToDataUrl, dataUrlToBlob, shrunkSize } from "./photos";

describe("shrunkSize", () => {
  it.each([
    [4000, 3000, 800, 600],
    [3000, 4000, 600, 800],
    [1600, 1201, 800, 601], // 600.5 rounds up
    [600, 400, 600, 400], // never enlarged
    [800, 800, 800, 800],
    [801, 801, 800, 800],
    [5000, 2, 800, 1], // 0.32 would be 0 px
    [2, 5000, 1, 800],
    [1, 1, 1, 1],
  ])("%i × %i → %i × %i", (w, h, ww, wh) => {
    expect(shrunkSize(w, h)).toEqual({ width: ww, height: wh });
  });

  it("honours another longest side", () => {
    expect(shrunkSize(1000, 500, 100)).toEqual({ width: 100, height: 50 });
  });
});

describe("data URLs", () => {
  it("round-trip bytes and media type", async () => {
    const bytes = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0xff, 0xd9]);
    const url = await blobToDataUrl(new Blob([bytes], { type: "image/jpeg" }));
    expect(url.startsWith("data:image/jpeg;base64,")).toBe(true);
    const back = await dataUrlToBlob(url);
    expect(back.type).toBe("image/jpeg");
    expect(new Uint8Array(await back.arrayBuffer())).toEqual(bytes);
  });

  it("rejects text that is no data URL", async () => {
    await expect(dataUrlToBlob("kein data url")).rejects.toThrow();
  });
});
