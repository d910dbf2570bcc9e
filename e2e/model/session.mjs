// One run of the model check: a fresh browser profile with the six watched
// pages open in their own tabs, a worker tab for writes from a second tab, a
// clock the check moves on by hand, the window dialogs answered by plan, and
// the AI vendor's host answered by a script (nothing leaves the machine).

import { launchFreshContext } from "../lib/browser.mjs";
import { DB_NAME } from "../lib/app.mjs";

export const WATCHED = ["dashboard", "artikel", "einkauf", "inventur", "einstellungen", "bewegungen"];

// Heading each route shows once rendered, and its sidebar entry.
export const ROUTES = {
  dashboard: { path: "/dashboard", nav: "Dashboard" },
  artikel: { path: "/artikel", nav: "Artikel" },
  einkauf: { path: "/einkauf", nav: "Einkauf" },
  inventur: { path: "/inventur", nav: "Inventur" },
  einstellungen: { path: "/einstellungen", nav: "Einstellungen" },
  bewegungen: { path: "/bewegungen", nav: "Bewegungen" },
  ki: { path: "/ki", nav: "KI-Assistent" },
};

export const VENDOR = "https://api.anthropic.com/v1/messages";
export const API_KEY = "sk-ant-model-check-not-a-key";
const CORS = { "access-control-allow-origin": "*", "access-control-allow-headers": "*", "access-control-allow-methods": "POST, OPTIONS" };

export class OpError extends Error {
  constructor(what, detail) {
    super(`${what}${detail ? `: ${detail}` : ""}`);
    this.what = what;
  }
}

// Runs in every document: Date and Date.now give the instant in the cookie
// "kbclock" (set by the check), so tabs opened later start at the same time.
// The constructor stays the object dates report as theirs, which the database
// library relies on.
function clockInit() {
  const NativeDate = Date;
  const read = () => {
    try {
      const m = /(?:^|; )kbclock=(\d+)/.exec(document.cookie);
      return m ? Number(m[1]) : null;
    } catch {
      return null;
    }
  };
  const start = read();
  if (start === null) return;
  const clock = { now: start };
  window.__kbClock = clock;
  const FixedDate = new Proxy(NativeDate, {
    construct(target, args, newTarget) {
      return Reflect.construct(target, args.length ? args : [clock.now], newTarget === FixedDate ? target : newTarget);
    },
    apply(target) {
      return new target(clock.now).toString();
    },
  });
  NativeDate.now = () => clock.now;
  Object.defineProperty(NativeDate.prototype, "constructor", { value: FixedDate, writable: true, configurable: true });
  window.Date = FixedDate;
}

// Runs in every document. Headless tabs are all visible at once; the check
// shows and hides them as a browser does when the user switches tabs, so a
// page sees the visibility changes it would see there.
function visibilityInit() {
  let visible = true;
  Object.defineProperty(Document.prototype, "visibilityState", { configurable: true, get: () => (visible ? "visible" : "hidden") });
  Object.defineProperty(Document.prototype, "hidden", { configurable: true, get: () => !visible });
  window.__kbSetVisible = (on) => {
    if (on === visible) return;
    visible = on;
    document.dispatchEvent(new Event("visibilitychange"));
    window.dispatchEvent(new Event(on ? "focus" : "blur"));
  };
}

// Runs in the settings tab: every change of the flash box (its text, or null
// when it is gone) with the page's own time, so the check can tell when a
// message came and went without having to look at the right moment.
function flashInit() {
  const log = (window.__kbFlashLog = []);
  let last = null;
  const note = () => {
    const box = document.querySelector("main [role=status]");
    const text = box ? box.textContent : null;
    if (text === last) return;
    last = text;
    log.push({ t: performance.now(), text });
  };
  new MutationObserver(note).observe(document, { subtree: true, childList: true, characterData: true });
}

// Runs in a worker tab, to stand for a tab that goes away in the middle of a
// write. While `__kbCut` is set, a read-write transaction that completes never
// tells the page (nor, through it, the other tabs) that it did: the tab is as
// good as gone between the commit and its own complete event. While
// `__kbHold` is set, the first record a page adds keeps its transaction busy
// from then on (a chain of counts), so it cannot commit: the check closes the
// tab while that write is surely still under way.
function cutInit() {
  const open = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (names, mode, ...rest) {
    const tx = open.call(this, names, mode, ...rest);
    if (window.__kbCut && mode === "readwrite") {
      tx.addEventListener("complete", (e) => {
        e.stopImmediatePropagation();
        window.__kbCutDone = true;
      });
    }
    return tx;
  };
  const add = IDBObjectStore.prototype.add;
  IDBObjectStore.prototype.add = function (...args) {
    const req = add.apply(this, args);
    if (window.__kbHold && !window.__kbHeld) {
      window.__kbHeld = true;
      const store = this;
      const spin = () => {
        try {
          store.count().onsuccess = spin;
        } catch {
          // The transaction is gone.
        }
      };
      spin();
    }
    return req;
  };
}

// Runs in the page: every data table raw, dates as ISO text, photos as a mark.
async function readAll(name) {
  const db = await new Promise((res, rej) => {
    const r = indexedDB.open(name);
    r.onsuccess = () => res(r.result);
    r.onerror = () => rej(r.error);
  });
  try {
    const tables = ["sections", "articles", "movements", "inventuren"];
    const tx = db.transaction(tables, "readonly");
    const out = {};
    await Promise.all(
      tables.map(
        (t) =>
          new Promise((res, rej) => {
            const r = tx.objectStore(t).getAll();
            r.onsuccess = () => res((out[t] = r.result));
            r.onerror = () => rej(r.error);
          }),
      ),
    );
    for (const t of tables) {
      for (const rec of out[t]) {
        for (const [k, v] of Object.entries(rec)) {
          if (v instanceof Date) rec[k] = v.toISOString();
          else if (v instanceof Blob) rec[k] = { blob: true, size: v.size };
        }
      }
    }
    return out;
  } finally {
    db.close();
  }
}

const setVisible = (page, on) => page.evaluate((v) => window.__kbSetVisible?.(v), on).catch(() => {});

export class Session {
  constructor({ base, clock, settleMs, log }) {
    this.base = base;
    this.clock = clock;
    this.settleMs = settleMs;
    this.log = log ?? (() => {});
    this.tabs = {};
    this.cdp = {};
    this.frozen = new Set();
    this.frozenAt = {};
    this.frozenSpans = {}; // tab → spans of page time in which it was frozen
    this.worker = null;
    this.expected = new Map(); // page → planned dialog answers
    this.problems = []; // dialog surprises, stray requests
    this.vendorReplies = [];
    this.vendorSent = [];
    this.pageErrors = [];
    this.dialogOpen = new Set();
  }

  /**
   * The tab, brought to the front: headless Chromium draws frames for the
   * front tab only now and then for the others, and a click waits for frames.
   */
  async front(name) {
    const page = name === "worker" ? this.worker.page : this.tabs[name];
    if (this.frontPage !== page) {
      await page.bringToFront();
      this.frontPage = page;
    }
    // A page with a window dialog open answers no script until the dialog is gone.
    const others = [...Object.entries(this.tabs).filter(([n]) => n !== name && !this.frozen.has(n) && !this.dialogOpen.has(n)).map(([, p]) => p)];
    if (this.worker && name !== "worker" && !this.dialogOpen.has("worker")) others.push(this.worker.page);
    await Promise.all([...others.map((p) => setVisible(p, false)), setVisible(page, true)]);
    return page;
  }

  /** These watched tabs shown, as to a user who switches to each of them. */
  async show(names) {
    await Promise.all(names.filter((n) => !this.frozen.has(n)).map((n) => setVisible(this.tabs[n], true)));
  }

  url(path) {
    return this.base + path;
  }

  async open() {
    this.env = await launchFreshContext();
    const context = (this.context = this.env.context);
    context.setDefaultTimeout(Math.max(10000, this.settleMs));
    await this.setCookieClock();
    await context.addInitScript(clockInit);
    await context.addInitScript(visibilityInit);
    await context.route(
      (u) => u.hostname !== "127.0.0.1",
      (route) => this.answerOutside(route),
    );
    const first = context.pages()[0];
    this.probe = first ?? (await context.newPage());
    this.watchPage(this.probe, "probe");
    // The dashboard creates the database before anything reads it raw.
    for (const name of WATCHED) {
      const page = await context.newPage();
      this.watchPage(page, name);
      this.tabs[name] = page;
      if (name === "einstellungen") await page.addInitScript(flashInit);
      await page.goto(this.url(ROUTES[name].path));
      await this.waitReady(page, name);
    }
    await this.waitForDb();
    await this.probe.goto(this.url("/impressum"));
  }

  async close() {
    await this.env?.close();
  }

  watchPage(page, name) {
    page.on("dialog", (d) => this.onDialog(name, d));
    page.on("pageerror", (err) => this.pageErrors.push(`${name}: ${err.message}`));
  }

  async waitForDb() {
    for (let i = 0; i < 200; i++) {
      const ok = await this.tabs.dashboard.evaluate(async (n) => (await indexedDB.databases()).some((d) => d.name === n && d.version >= 30), DB_NAME);
      if (ok) return;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error("the app did not create its database");
  }

  /** The page's own content has rendered (its heading or the welcome card). */
  async waitReady(page, name) {
    const h = {
      dashboard: /^(Dashboard|Willkommen bei Kistenbote!)$/,
      artikel: /^Artikel$/,
      einkauf: /^Einkauf$/,
      inventur: /^Inventur( läuft)?$/,
      einstellungen: /^Einstellungen$/,
      bewegungen: /^Bewegungen$/,
      ki: /^KI-Assistent$/,
    }[name];
    await page.locator("main h1").filter({ hasText: h }).first().waitFor({ timeout: Math.max(15000, this.settleMs) });
  }

  // ---- the clock ----

  async setCookieClock() {
    await this.context.addCookies([{ name: "kbclock", value: String(this.clock), url: this.base }]);
  }

  async applyClock() {
    await this.setCookieClock();
    const pages = [this.probe, ...Object.entries(this.tabs).filter(([n]) => !this.frozen.has(n)).map(([, p]) => p)];
    if (this.worker) pages.push(this.worker.page);
    await Promise.all(
      pages.map((p) => p.evaluate((ms) => window.__kbClock && (window.__kbClock.now = ms), this.clock).catch(() => {})),
    );
  }

  // ---- database ----

  async readDb() {
    return this.probe.evaluate(readAll, DB_NAME);
  }

  /** Polls the database until `test(tables)` holds; returns the tables. */
  async waitDb(test, what, timeout = 15000) {
    const end = Date.now() + timeout;
    let t;
    for (;;) {
      t = await this.readDb();
      if (test(t)) return t;
      if (Date.now() > end) throw new OpError(`timeout waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 60));
    }
  }

  /**
   * A window-storage entry as the tab `name` sees it: another tab learns of a
   * write only a moment later, so a tab's own writes are read in that tab.
   */
  async localStorageItem(key, name) {
    const page = name ? this.tabs[name] : this.probe;
    return page.evaluate((k) => localStorage.getItem(k), key);
  }

  // ---- dialogs ----

  /** Plans the answers to the next window dialogs of a page: { type, message, answer, during }. */
  expectDialogs(page, plans) {
    const list = this.expected.get(page) ?? [];
    list.push(...plans.map((p) => ({ ...p, seen: null })));
    this.expected.set(page, list);
    return plans.length;
  }

  /** Waits until the planned dialogs of a page have all been answered; reports the ones that never came. */
  async dialogsDone(page, timeout = 10000) {
    const end = Date.now() + timeout;
    while ((this.expected.get(page) ?? []).length > 0) {
      if (Date.now() > end) {
        const left = this.expected.get(page).map((p) => p.message).join(" | ");
        this.expected.set(page, []);
        throw new OpError("dialog did not come", left);
      }
      await new Promise((r) => setTimeout(r, 30));
    }
  }

  async onDialog(page, d) {
    this.dialogOpen.add(page);
    try {
      await this.answerDialog(page, d);
    } finally {
      this.dialogOpen.delete(page);
    }
  }

  async answerDialog(page, d) {
    const list = this.expected.get(page) ?? [];
    const plan = list[0];
    const text = d.message();
    if (!plan) {
      this.problems.push(`unexpected ${d.type()} on ${page}: ${JSON.stringify(text)}`);
      await d.dismiss().catch(() => {});
      return;
    }
    const fits =
      (!plan.type || plan.type === d.type()) &&
      (plan.message === undefined || (plan.message instanceof RegExp ? plan.message.test(text) : plan.message === text));
    if (!fits) this.problems.push(`${d.type()} on ${page}: ${JSON.stringify(text)}, planned ${plan.type} ${JSON.stringify(String(plan.message))}`);
    try {
      if (plan.during) await plan.during();
    } catch (err) {
      this.problems.push(`while a dialog was open on ${page}: ${err.message}`);
    }
    if (plan.answer === false) await d.dismiss().catch(() => {});
    else if (typeof plan.answer === "string") await d.accept(plan.answer).catch(() => {});
    else await d.accept().catch(() => {});
    list.shift();
  }

  takeProblems() {
    const p = this.problems;
    this.problems = [];
    return p;
  }

  // ---- the AI vendor ----

  async answerOutside(route) {
    const req = route.request();
    if (req.url() !== VENDOR) {
      this.problems.push(`request left the machine: ${req.url()}`);
      return route.abort();
    }
    if (req.method() === "OPTIONS") return route.fulfill({ status: 204, headers: CORS });
    this.vendorSent.push({ headers: await req.allHeaders(), body: JSON.parse(req.postData() ?? "{}") });
    const reply = this.vendorReplies.shift();
    if (!reply) return route.fulfill({ status: 500, headers: CORS, body: "no scripted reply" });
    await route.fulfill({ status: 200, headers: { ...CORS, "content-type": "application/json" }, body: JSON.stringify(reply) });
  }

  // ---- the worker tab (writes from a second tab) ----

  /** The worker tab at `name` (a ROUTES key), opened or navigated as needed; `fresh` opens a new one. */
  async workerAt(name, { fresh = false, cut = false } = {}) {
    if (this.worker && (fresh || cut)) await this.closeWorker();
    if (!this.worker) {
      const page = await this.context.newPage();
      this.watchPage(page, "worker");
      if (cut) await page.addInitScript(cutInit);
      this.worker = { page, name: null };
    }
    if (this.worker.name !== name) {
      await this.worker.page.goto(this.url(ROUTES[name].path));
      this.worker.name = name;
    }
    await this.waitReady(this.worker.page, name);
    return this.front("worker");
  }

  async closeWorker() {
    if (!this.worker) return;
    const { page } = this.worker;
    this.worker = null;
    if (this.frontPage === page) this.frontPage = null;
    this.expected.delete("worker");
    await page.close({ runBeforeUnload: false }).catch(() => {});
  }

  // ---- freezing a tab as the browser does with a hidden one ----
  //
  // Headless Chromium keeps every tab visible and so never freezes one
  // (Page.setWebLifecycleState does nothing there). The debugger's pause
  // stops the page's script thread as a freeze does: timers, database
  // answers and other windows' messages wait and run after it. The page hears
  // "freeze" before and "resume" after, as from the browser; a timer the check
  // starts in the page shows that nothing ran meanwhile.

  async freeze(name) {
    const page = this.tabs[name];
    // A browser freezes hidden tabs only.
    await setVisible(page, false);
    const cdp = (this.cdp[name] ??= await this.context.newCDPSession(page));
    const at = await page.evaluate(() => {
      const probe = (window.__kbFreezeProbe = { ticks: [], resumed: 0 });
      probe.timer = setInterval(() => probe.ticks.push(performance.now()), 25);
      document.addEventListener("resume", () => probe.resumed++, { once: true });
      document.dispatchEvent(new Event("freeze"));
      return performance.now();
    });
    await cdp.send("Debugger.enable");
    const paused = new Promise((res) => cdp.once("Debugger.paused", res));
    await cdp.send("Debugger.pause");
    // The probe's next tick is the latest moment the pause takes hold.
    const ev = await Promise.race([paused, new Promise((r) => setTimeout(r, 5000, null))]);
    if (!ev) throw new OpError("freeze did not freeze", `${name}: the page's script never stopped`);
    this.frozen.add(name);
    this.frozenAt[name] = { at, since: Date.now() };
  }

  async resume(name) {
    const page = this.tabs[name];
    const cdp = this.cdp[name];
    const info = this.frozenAt[name];
    const frozenMs = Date.now() - info.since;
    // No listener runs while the page stands, so "resume" comes just after the
    // tasks that waited have started.
    await cdp.send("Debugger.resume");
    await cdp.send("Debugger.disable");
    this.frozen.delete(name);
    const probe = await page.evaluate((from) => {
      document.dispatchEvent(new Event("resume"));
      const p = window.__kbFreezeProbe;
      clearInterval(p.timer);
      const now = performance.now();
      // The longest stretch from "freeze" to now in which the probe's timer never ran.
      const times = [from, ...p.ticks, now];
      let gap = 0;
      for (let i = 1; i < times.length; i++) gap = Math.max(gap, times[i] - times[i - 1]);
      return { gap, resumed: p.resumed, now };
    }, info.at);
    this.frozenSpans[name] = [...(this.frozenSpans[name] ?? []), { from: info.at, to: probe.now }];
    // Timers stood still for the time the tab was frozen, and the page heard it resume.
    if (probe.resumed !== 1 || probe.gap < frozenMs - 250) {
      throw new OpError("freeze did not freeze", `${name}: frozen ${frozenMs} ms, longest pause of its timer ${Math.round(probe.gap)} ms, resume heard ${probe.resumed} time(s)`);
    }
  }

  async reload(name) {
    const page = this.tabs[name];
    this.expected.delete(name);
    // A new document starts its own time.
    delete this.frozenSpans[name];
    // A tab that a step left on another route goes back to its own.
    if (new URL(page.url()).pathname === ROUTES[name].path) await page.reload();
    else await page.goto(this.url(ROUTES[name].path));
    await this.waitReady(page, name);
  }
}
