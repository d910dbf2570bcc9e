// Camera scanner on the articles page, fed by Chromium's fake camera playing a
// barcode video made here; and the message when the camera is refused.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";
import { dialog, eventually, loadDemoData, SEARCH_PLACEHOLDER } from "./lib/app.mjs";
import { fakeCameraArgs } from "./lib/fakeCamera.mjs";

// Keeps every camera stream the page gets, with what it asked for, so the
// test can see the request and the release.
function recordStreams() {
  window.__kbStreams = [];
  window.__kbAsked = [];
  const media = navigator.mediaDevices;
  if (!media) return;
  const get = media.getUserMedia.bind(media);
  media.getUserMedia = async (constraints) => {
    window.__kbAsked.push(JSON.stringify(constraints));
    const stream = await get(constraints);
    window.__kbStreams.push(stream);
    return stream;
  };
}

const TIP = "Tipp: Ein USB-Barcode-Scanner funktioniert ohne Kamera direkt im Suchfeld.";

async function openScanner(page, url) {
  await page.goto(url("/artikel"));
  await page.getByRole("button", { name: "Scannen", exact: true }).click();
  await page.getByRole("heading", { level: 2, name: "Barcode scannen" }).waitFor();
}

for (const { kind, code, name } of [
  { kind: "code128", code: "K-4003", name: "Kabelbinder 300 mm (Pack à 100)" },
  { kind: "qr", code: "E-3003", name: "Rundstahl Ø 20 mm (3 m)" },
]) {
  test(
    `a ${kind} label held in front of the camera fills the search and opens the withdrawal`,
    async ({ page, context, url }) => {
      await context.addInitScript(recordStreams);
      await loadDemoData(page, url);
      await openScanner(page, url);

      const booking = dialog(page, `Buchung: ${name}`);
      await booking.waitFor({ timeout: 30000 });
      assert.equal(await page.getByRole("heading", { level: 2, name: "Barcode scannen" }).count(), 0, "scanner closed");
      assert.equal(await page.getByPlaceholder(SEARCH_PLACEHOLDER, { exact: true }).inputValue(), code);
      assert.equal(await booking.getByRole("button", { name: "\u2212 Entnahme" }).getAttribute("aria-pressed"), "true");
      // One camera, the one facing the environment, released after the result.
      const { asked, streams } = await page.evaluate(() => ({
        asked: window.__kbAsked,
        streams: window.__kbStreams.map((s) => s.getTracks().map((t) => [t.kind, t.readyState])),
      }));
      assert.deepEqual(asked, [JSON.stringify({ video: { facingMode: "environment" } })]);
      assert.deepEqual(streams, [[["video", "ended"]]]);
    },
    { chromiumArgs: () => fakeCameraArgs({ kind, text: code }) },
  );
}

test("closing the scanner releases the running camera", async ({ page, context, url }) => {
  await context.addInitScript(recordStreams);
  await openScanner(page, url);
  const video = page.locator("video");
  await eventually(async () => assert.ok(await video.evaluate((v) => !v.paused && v.videoWidth > 0), "video plays"));
  await page.getByRole("button", { name: "Schließen", exact: true }).click();
  await eventually(async () =>
    assert.deepEqual(await page.evaluate(() => window.__kbStreams.map((s) => s.getTracks().map((t) => t.readyState))), [["ended"]]),
  );
  assert.equal(await page.getByPlaceholder(SEARCH_PLACEHOLDER, { exact: true }).inputValue(), "");
}, { chromiumArgs: () => fakeCameraArgs({ kind: "none" }) });

for (const { what, args, message } of [
  { what: "the camera permission refused", args: ["--use-fake-device-for-media-stream", "--deny-permission-prompts"], message: "Der Zugriff auf die Kamera wurde nicht erlaubt." },
  { what: "no camera at all", args: [], message: "Keine Kamera gefunden." },
]) {
  test(`with ${what} the scanner says so in German and shows no video`, async ({ page, url }) => {
    await openScanner(page, url);
    const scanner = dialog(page, "Barcode scannen");
    await scanner.getByText(`${message} ${TIP}`, { exact: true }).waitFor();
    assert.equal(await scanner.locator("video").count(), 0);
    assert.equal(await scanner.getByText(/Barcode vor die Kamera halten/).count(), 0);
    // The message stays until the user closes the dialog.
    await page.waitForTimeout(300);
    await page.getByRole("button", { name: "Schließen", exact: true }).click();
    await page.getByRole("heading", { level: 2, name: "Barcode scannen" }).waitFor({ state: "detached" });
  }, { chromiumArgs: args });
}
