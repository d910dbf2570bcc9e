// A fake camera for the browser tests: a barcode image drawn here, written as
// a Y4M video that Chromium plays in place of a camera.
import { Code128Reader, QRCodeWriter, BarcodeFormat } from '@zxing/library';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const CODE128_START_B = 104;
const CODE128_STOP = 106;

// Bar/space widths of Code 128, code set B (printable ASCII), with check symbol.
// Returns one boolean per module, true for a bar, with a 10-module quiet zone each side.
export function code128Modules(text) {
  const values = [...text].map((ch) => {
    const v = ch.charCodeAt(0) - 32;
    if (v < 0 || v > 95) throw new Error(`not in code set B: ${ch}`);
    return v;
  });
  const check = values.reduce((sum, v, i) => sum + v * (i + 1), CODE128_START_B) % 103;
  const symbols = [CODE128_START_B, ...values, check, CODE128_STOP];
  const modules = Array(10).fill(false);
  for (const s of symbols) {
    Code128Reader.CODE_PATTERNS[s].forEach((width, i) => {
      for (let k = 0; k < width; k++) modules.push(i % 2 === 0);
    });
  }
  modules.push(...Array(10).fill(false));
  return modules;
}

// QR modules (true = dark), with the writer's quiet zone of four modules.
export function qrModules(text) {
  const m = new QRCodeWriter().encode(text, BarcodeFormat.QR_CODE, 0, 0, new Map());
  return Array.from({ length: m.getHeight() }, (_, y) => Array.from({ length: m.getWidth() }, (_, x) => m.get(x, y)));
}

// Luma image (0 black, 255 white) of the given pattern, centred on white;
// kind "none" is an empty white picture.
export function drawBarcode({ width, height, kind, text }) {
  const y = new Uint8Array(width * height).fill(255);
  if (kind === 'none') {
    // nothing to read
  } else if (kind === 'code128') {
    const modules = code128Modules(text);
    const scale = Math.floor((width * 0.9) / modules.length);
    const left = Math.floor((width - modules.length * scale) / 2);
    for (let row = Math.floor(height * 0.15); row < Math.floor(height * 0.85); row++) {
      modules.forEach((bar, i) => {
        if (bar) y.fill(0, row * width + left + i * scale, row * width + left + (i + 1) * scale);
      });
    }
  } else if (kind === 'qr') {
    const grid = qrModules(text);
    const scale = Math.floor((height * 0.9) / grid.length);
    const left = Math.floor((width - grid.length * scale) / 2);
    const top = Math.floor((height - grid.length * scale) / 2);
    grid.forEach((line, gy) =>
      line.forEach((dark, gx) => {
        if (!dark) return;
        for (let r = 0; r < scale; r++) {
          const row = top + gy * scale + r;
          y.fill(0, row * width + left + gx * scale, row * width + left + (gx + 1) * scale);
        }
      }),
    );
  } else {
    throw new Error(`unknown barcode kind ${kind}`);
  }
  return y;
}

// A few identical 4:2:0 frames; Chromium loops the file.
export function y4mVideo(luma, width, height, frames = 5) {
  const header = Buffer.from(`YUV4MPEG2 W${width} H${height} F10:1 Ip A1:1 C420jpeg\n`);
  const chroma = Buffer.alloc((width / 2) * (height / 2) * 2, 128);
  const frame = Buffer.concat([Buffer.from('FRAME\n'), Buffer.from(luma), chroma]);
  return Buffer.concat([header, ...Array(frames).fill(frame)]);
}

const folders = [];
process.on('exit', () => folders.forEach((f) => rmSync(f, { recursive: true, force: true })));

// Chromium switches for a camera that shows this barcode; permission granted without a prompt.
export function fakeCameraArgs({ kind, text = '', width = 640, height = 480 }) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'kistenbote-camera-'));
  folders.push(folder);
  const file = path.join(folder, `${kind}.y4m`);
  writeFileSync(file, y4mVideo(drawBarcode({ width, height, kind, text }), width, height));
  return ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${file}`];
}
