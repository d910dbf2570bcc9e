// The web manifest byte for byte, and the three icon files: format, the dark
// rounded square with transparent corners, the amber box outline, and one
// picture in all three.
import { readFileSync } from "node:fs";
import path from "node:path";
import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";

const PUBLIC = path.join(__dirname, "..", "public");

describe("manifest.webmanifest", () => {
  it("is the manifest on one line, keys in order, no blanks and no line end", () => {
    const expected =
      '{"name":"Kistenbote – Lager & Inventur","short_name":"Kistenbote",' +
      '"description":"Lagerverwaltung mit Sektionen, Artikelnummern, Buchungen, Inventur, Barcode-Scanner und KI-Assistent.",' +
      '"start_url":"/dashboard","display":"standalone","background_color":"#0a0e14","theme_color":"#0a0e14",' +
      '"icons":[{"src":"/icon-192.png","sizes":"192x192","type":"image/png"},' +
      '{"src":"/icon-512.png","sizes":"512x512","type":"image/png","purpose":"any"}]}';
    const bytes = readFileSync(path.join(PUBLIC, "manifest.webmanifest"));
    // Non-ASCII as it is (the dash is three UTF-8 bytes), not escaped.
    expect(bytes.equals(Buffer.from(expected, "utf8"))).toBe(true);
  });
});

interface Png {
  width: number;
  height: number;
  bitDepth: number;
  colourType: number;
  pixel(x: number, y: number): [number, number, number, number];
}

function paeth(a: number, b: number, c: number): number {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// 8-bit RGBA PNG, any row filter.
function readPng(file: string): Png {
  const bytes = readFileSync(path.join(PUBLIC, file));
  expect(bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))).toBe(true);
  let width = 0;
  let height = 0;
  let bitDepth = 0;
  let colourType = 0;
  const data: Buffer[] = [];
  for (let at = 8; at + 12 <= bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      bitDepth = body[8];
      colourType = body[9];
    } else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 4;
  const out = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= 4 ? out[y * stride + i - 4] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= 4 && y > 0 ? out[(y - 1) * stride + i - 4] : 0;
      const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      out[y * stride + i] = (x + predicted) & 0xff;
    }
  }
  return {
    width,
    height,
    bitDepth,
    colourType,
    pixel: (x, y) => {
      const o = y * stride + x * 4;
      return [out[o], out[o + 1], out[o + 2], out[o + 3]];
    },
  };
}

const DARK: [number, number, number, number] = [0x0f, 0x14, 0x1c, 0xff];
const AMBER: [number, number, number, number] = [0xff, 0xb2, 0x24, 0xff];

const SVG = readFileSync(path.join(PUBLIC, "icon.svg"), "utf8");
const SVG_PATH = /<path d="([^"]+)" fill="none" stroke="#ffb224" stroke-width="4" stroke-linejoin="round"\/>/.exec(SVG);

// The SVG path's straight edges, in the 64-unit design.
function svgEdges(): [number, number, number, number][] {
  const edges: [number, number, number, number][] = [];
  for (const sub of SVG_PATH![1].split("M").filter((part) => part.trim())) {
    const numbers = sub.replace(/[LZ]/g, " ").trim().split(/\s+/).map(Number);
    const points: [number, number][] = [];
    for (let i = 0; i < numbers.length; i += 2) points.push([numbers[i], numbers[i + 1]]);
    if (/Z/.test(sub)) points.push(points[0]);
    for (let i = 0; i + 1 < points.length; i++) edges.push([...points[i], ...points[i + 1]]);
  }
  return edges;
}

function distanceToEdge([x, y]: [number, number], [x1, y1, x2, y2]: [number, number, number, number]): number {
  const t = Math.max(0, Math.min(1, ((x - x1) * (x2 - x1) + (y - y1) * (y2 - y1)) / ((x2 - x1) ** 2 + (y2 - y1) ** 2)));
  return Math.hypot(x - (x1 + t * (x2 - x1)), y - (y1 + t * (y2 - y1)));
}

describe("icon.svg", () => {
  it("draws the dark rounded square and the amber outline of the design", () => {
    expect(SVG).toMatch(/viewBox="0 0 64 64"/);
    expect(SVG).toMatch(/<rect width="64" height="64" rx="14" fill="#0f141c"\/>/);
    expect(SVG_PATH).not.toBeNull();
    const subpaths = SVG_PATH![1]
      .split("M")
      .filter((part) => part.trim())
      .map((part) => part.replace(/L/g, " ").trim());
    expect(subpaths).toEqual(["32 12 14 21 14 43 32 52 50 43 50 21Z", "14 21 32 30 50 21", "32 30 32 52"]);
  });
});

describe("icon-192.png and icon-512.png", () => {
  const icons = [
    { file: "icon-192.png", size: 192 },
    { file: "icon-512.png", size: 512 },
  ].map((icon) => ({ ...icon, png: readPng(icon.file) }));
  const at = (png: Png, size: number, [x, y]: [number, number]) =>
    png.pixel(Math.floor((x / 64) * size), Math.floor((y / 64) * size));

  it.each(icons)("$file is $size × $size, 8 bits per channel with alpha", ({ png, size }) => {
    expect([png.width, png.height, png.bitDepth, png.colourType]).toEqual([size, size, 8, 6]);
  });

  it.each(icons)("$file is transparent outside the rounded corners", ({ png, size }) => {
    for (const [x, y] of [
      [0, 0],
      [size - 1, 0],
      [0, size - 1],
      [size - 1, size - 1],
      [Math.floor(size * 0.04), Math.floor(size * 0.04)],
    ])
      expect(png.pixel(x, y)[3], `${x},${y}`).toBe(0);
    // The straight edges are part of the square.
    expect(png.pixel(size >> 1, 0)[3]).toBe(255);
    expect(png.pixel(0, size >> 1)[3]).toBe(255);
  });

  // The SVG is the reference: amber halfway along each of its edges, dark
  // wherever the square is at least 4 units from every edge and its corners.
  it.each(icons)("$file is amber along the SVG's outline and dark on the square elsewhere", ({ png, size }) => {
    const edges = svgEdges();
    expect(edges).toHaveLength(9);
    for (const [x1, y1, x2, y2] of edges) {
      const middle: [number, number] = [(x1 + x2) / 2, (y1 + y2) / 2];
      expect(at(png, size, middle), `outline at ${middle}`).toEqual(AMBER);
    }
    let dark = 0;
    for (let y = 0.5; y < 64; y += 1)
      for (let x = 0.5; x < 64; x += 1) {
        // A unit inside the rounded square's border.
        const fromCorner = Math.hypot(Math.max(14 - x, 0, x - 50), Math.max(14 - y, 0, y - 50));
        const inside = fromCorner <= 13 && Math.min(x, y) >= 1 && Math.max(x, y) <= 63;
        if (!inside || edges.some((edge) => distanceToEdge([x, y], edge) < 4)) continue;
        expect(at(png, size, [x, y]), `square at ${x},${y}`).toEqual(DARK);
        dark++;
      }
    expect(dark).toBeGreaterThan(1000);
  });

  it("both sizes are the same picture", () => {
    const [small, large] = icons;
    let differing = 0;
    for (let y = 0.5; y < 64; y += 1)
      for (let x = 0.5; x < 64; x += 1) {
        const a = at(small.png, small.size, [x, y]);
        const b = at(large.png, large.size, [x, y]);
        if (a.some((v, i) => Math.abs(v - b[i]) > 96)) differing++;
      }
    // Only anti-aliased edge pixels may differ between the sizes.
    expect(differing).toBeLessThan(64 * 64 * 0.05);
  });
});
