// Frame: the stored theme is in force on the first painted frame, and sidebar
// links navigate inside the page through the route payload.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";
import { eventually } from "./lib/app.mjs";

// Records the theme attribute, the bg0 token and the body's background at the
// moment the parser has inserted the first visible content (a mutation callback
// runs before any paint could show that content), and again on every animation
// frame until shortly after load (a frame callback runs right before its paint).
function traceFrames() {
  const frames = [];
  window.__kbFrames = frames;
  const state = () => {
    const body = document.body;
    const root = document.documentElement;
    return {
      theme: root?.getAttribute("data-theme") ?? null,
      token: root ? getComputedStyle(root).getPropertyValue("--color-bg0").trim() : null,
      bg: body ? getComputedStyle(body).backgroundColor : null,
      content: !!body && [...body.children].some((el) => !["SCRIPT", "NOSCRIPT", "STYLE", "LINK"].includes(el.tagName) && !el.hidden),
    };
  };
  const observer = new MutationObserver(() => {
    const s = state();
    if (!s.content) return;
    frames.push({ ...s, at: "first content" });
    observer.disconnect();
  });
  observer.observe(document, { childList: true, subtree: true });
  let loaded = 0;
  addEventListener("load", () => (loaded = performance.now()));
  const snap = () => {
    frames.push({ ...state(), at: "frame" });
    if (!loaded || performance.now() - loaded < 300) requestAnimationFrame(snap);
  };
  requestAnimationFrame(snap);
}

const LIGHT = { token: "#f4f5f7", bg: "rgb(244, 245, 247)" };
const DARK = { token: "#0a0e14", bg: "rgb(10, 14, 20)" };

test('stored theme "light" paints light from the first frame of every document; anything else stays dark', async ({ page, context, url }) => {
  await context.addInitScript(traceFrames);
  await page.goto(url("/dashboard"));
  const stored = [
    [null, "dark"],
    ["light", "light"],
    ["dark", "dark"],
    ["Light", "dark"],
    ["", "dark"],
  ];
  for (const doc of ["/dashboard", "/", "/nix"]) {
    for (const [value, theme] of stored) {
      await page.evaluate((v) => (v === null ? localStorage.removeItem("kistenwart.theme") : localStorage.setItem("kistenwart.theme", v)), value);
      await page.goto(url(doc), { waitUntil: "load" });
      const frames = await eventually(async () => {
        const f = await page.evaluate(() => window.__kbFrames);
        assert.ok(f.some((x) => x.at === "first content"), "content was parsed");
        assert.ok(f.some((x) => x.at === "frame" && x.content), "a frame with content was painted");
        return f;
      });
      const painted = frames.filter((f) => f.content);
      const what = `${doc} with stored ${JSON.stringify(value)}`;
      const colours = theme === "light" ? LIGHT : DARK;
      for (const f of painted) {
        assert.equal(f.theme === "light" ? "light" : "dark", theme, `${what}: data-theme at ${f.at}`);
        assert.equal(f.token.toLowerCase(), colours.token, `${what}: --color-bg0 at ${f.at}`);
        // The framework's not-found text brings its own body colours.
        if (doc !== "/nix") assert.equal(f.bg, colours.bg, `${what}: page background at ${f.at}`);
      }
      if (doc === "/dashboard") {
        const title = theme === "light" ? "Zum dunklen Modus wechseln" : "Zum hellen Modus wechseln";
        await page.getByRole("button", { name: title, exact: true }).waitFor({ timeout: 5000 });
      }
    }
  }
});

test("the compact theme toggle switches, stores the theme and survives a reload", async ({ page, url }) => {
  await page.goto(url("/dashboard"));
  await page.getByRole("button", { name: "Zum hellen Modus wechseln", exact: true }).click();
  await page.getByRole("button", { name: "Zum dunklen Modus wechseln", exact: true }).waitFor();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "light");
  assert.equal(await page.evaluate(() => localStorage.getItem("kistenwart.theme")), "light");
  await page.reload();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "light");
  await page.getByRole("button", { name: "Zum dunklen Modus wechseln", exact: true }).click();
  await page.getByRole("button", { name: "Zum hellen Modus wechseln", exact: true }).waitFor();
  assert.equal(await page.evaluate(() => document.documentElement.hasAttribute("data-theme")), false);
  assert.equal(await page.evaluate(() => localStorage.getItem("kistenwart.theme")), "dark");
});

test("a sidebar click loads the route payload and keeps the document, its window state and the sidebar", async ({ page, url }) => {
  const requests = [];
  page.on("request", (r) => requests.push(r));
  await page.goto(url("/dashboard"));
  const nav = page.getByRole("navigation");
  await nav.getByRole("link", { name: "Artikel", exact: true }).waitFor();
  // Hydration done: the client runtime has taken over the links.
  await page.waitForLoadState("networkidle");
  await page.evaluate(() => {
    window.__kbMarker = "same document";
    window.__kbAside = document.querySelector("aside");
  });
  const documentsBefore = requests.filter((r) => r.isNavigationRequest() && r.frame() === page.mainFrame()).length;

  await nav.getByRole("link", { name: "Artikel", exact: true }).click();
  await page.waitForURL((u) => u.pathname === "/artikel");
  await page.getByRole("heading", { level: 1, name: "Artikel", exact: true }).waitFor();

  assert.equal(await page.evaluate(() => window.__kbMarker), "same document", "no document reload");
  assert.equal(await page.evaluate(() => document.querySelector("aside") === window.__kbAside), true, "sidebar element kept");
  const documentsAfter = requests.filter((r) => r.isNavigationRequest() && r.frame() === page.mainFrame()).length;
  assert.equal(documentsAfter, documentsBefore, "no document request");

  // The payload may have been fetched ahead of the click (prefetch of visible links).
  const payloads = requests.filter((r) => new URL(r.url()).pathname === "/artikel.txt");
  assert.ok(payloads.length > 0, "route payload /artikel.txt requested");
  const ok = [];
  for (const r of payloads) {
    const res = await r.response();
    assert.ok(new URL(r.url()).searchParams.has("_rsc"), "payload request carries _rsc");
    if (res) ok.push([res.status(), res.headers()["content-type"]]);
  }
  assert.ok(ok.some(([status, type]) => status === 200 && /^text\/plain/.test(type)), `payload served as text/plain: ${JSON.stringify(ok)}`);
  assert.ok(!requests.some((r) => new URL(r.url()).pathname === "/artikel.html"), "artikel.html never requested");
});
