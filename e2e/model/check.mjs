// Runs a sequence of steps against fresh profiles and compares every watched
// page with the database after each step; shrinks a failure to the shortest
// sequence that still shows it.

import { Session, WATCHED } from "./session.mjs";
import { READERS } from "./read.mjs";
import { expectArticles, expectDashboard, expectJournal, expectPurchasing, expectSettings, expectStocktake, todayCount } from "./expect.mjs";
import { FlashModel } from "./flash.mjs";
import { Generator, runStep } from "./ops.mjs";
import { localMidnight } from "./format.mjs";
import { makeRng } from "./rng.mjs";

const ARTICLES_VIEW = { suche: "", sectionId: null, nurKritische: false, sortKey: "nummer" };
const JOURNAL_VIEW = { typ: "alle", suche: "" };

// The purchasing page's change key: two counts, which an edited article leaves as they were.
const changeKey = (t) => t.movements.length + 100000 * t.articles.length;
// What the purchasing page computed its suggestions from: the tables and the clock then.
const basisOf = (t, clock) => ({ t, clock, key: changeKey(t) });
// How long a page may show the other of two allowed states before the check takes it.
const EITHER_MS = 2500;

/** About 09:00 local time on a December morning, moved by the seed so runs differ in their times. */
export function startClock(seed) {
  return Date.parse("2026-12-14T08:00:00Z") + (seed % 53) * 60_000 + (seed % 7) * 1_237;
}

// Where actual and expected differ: up to `max` paths with both values.
export function differences(expected, actual, path = "", out = [], max = 6) {
  if (out.length >= max) return out;
  if (expected && typeof expected === "object" && "anyOf" in expected) {
    if (!expected.anyOf.some((e) => JSON.stringify(e) === JSON.stringify(actual))) out.push({ path, expected: expected.anyOf, shown: actual });
    return out;
  }
  if (Array.isArray(expected) && Array.isArray(actual)) {
    if (expected.length !== actual.length) out.push({ path: `${path}.length`, expected: expected.length, shown: actual.length });
    for (let i = 0; i < Math.min(expected.length, actual.length); i++) differences(expected[i], actual[i], `${path}[${i}]`, out, max);
    return out;
  }
  if (expected && actual && typeof expected === "object" && typeof actual === "object") {
    for (const k of Object.keys(expected)) differences(expected[k], actual[k], path ? `${path}.${k}` : k, out, max);
    return out;
  }
  if (JSON.stringify(expected) !== JSON.stringify(actual)) out.push({ path, expected, shown: actual });
  return out;
}

// Long lists render only the rows near the viewport: compare those with the same stretch of the expectation.
function alignWindowed(expected, actual) {
  if (!expected || !actual) return expected;
  const e = { ...expected };
  if (actual.windowed && Array.isArray(expected.rows)) e.rows = expected.rows.slice(0, actual.rows.length);
  if ("windowed" in actual) e.windowed = actual.windowed;
  if (expected.view === "count" && Array.isArray(actual.sections)) {
    e.sections = expected.sections.map((sec, i) => {
      const shown = actual.sections[i];
      const out = { ...sec, windowed: shown?.windowed ?? false };
      if (shown?.windowed) out.rows = sec.rows.slice(0, shown.rows.length);
      return out;
    });
  }
  return e;
}

const signatureOf = (page, diffs) => `${page}:${(diffs[0]?.path ?? "?").split(/[.[]/)[0]}`;

class Run {
  constructor({ base, settleMs, pages, stopAt, log, debugDir }) {
    this.debugDir = debugDir;
    this.base = base;
    this.settleMs = settleMs;
    this.pages = pages ?? WATCHED;
    this.stopAt = stopAt;
    this.log = log ?? (() => {});
    this.failures = [];
    this.steps = [];
    this.said = [];
  }

  fail(step, signature, detail) {
    this.failures.push({ step, signature, detail });
    if (this.debugDir) this.snapshot(step, signature);
    this.log(`  ✗ step ${step}: ${signature}\n${detail.replace(/^/gm, "      ")}`);
    return this.stopAt === signature;
  }

  // Screenshots of every tab, for a failure to be looked at later.
  async snapshot(step, signature) {
    const { mkdirSync } = await import("node:fs");
    mkdirSync(this.debugDir, { recursive: true });
    const tabs = Object.entries(this.s?.tabs ?? {});
    if (this.s?.worker) tabs.push(["worker", this.s.worker.page]);
    for (const [name, page] of tabs) {
      const file = `${this.debugDir}/step${step}-${signature.replace(/[^\w-]+/g, "_")}-${name}.png`;
      await page.screenshot({ path: file, fullPage: true, timeout: 5000 }).catch(() => {});
    }
  }

  async start(seed) {
    const s = (this.s = new Session({ base: this.base, clock: startClock(seed), settleMs: this.settleMs, log: this.log }));
    s.view = { artikel: { ...ARTICLES_VIEW }, einkauf: null, inventur: null, bewegungen: { ...JOURNAL_VIEW } };
    s.exports = [];
    s.todayAlso = [];
    s.pageOpened = (name) => this.pageOpened(name);
    await s.open();
    s.einkaufBasis = basisOf(await s.readDb(), s.clock);
    s.einkaufEither = null;
    s.flash = new FlashModel(await s.tabs.einstellungen.evaluate(() => performance.now()));
  }

  // A page that opens again forgets what the check had typed into it.
  async pageOpened(name) {
    const s = this.s;
    if (name === "artikel") s.view.artikel = { ...ARTICLES_VIEW };
    if (name === "bewegungen") s.view.bewegungen = { ...JOURNAL_VIEW };
    if (name === "einkauf") {
      // Each visit computes afresh, from the tables as they are then.
      s.view.einkauf = null;
      s.einkaufBasis = basisOf(await s.readDb(), s.clock);
      s.einkaufEither = null;
    }
    if (name === "einstellungen") s.flash = new FlashModel(await s.tabs.einstellungen.evaluate(() => performance.now()));
    if (name === "dashboard") s.todayAlso = [];
    if (name === "inventur") {
      // The page reads window storage when it opens; a stocktake the history holds counts as finished.
      let running = null;
      try {
        running = JSON.parse((await s.localStorageItem("kistenwart.inventur", "inventur")) ?? "null");
      } catch {
        running = null;
      }
      if (running && (typeof running.startedAt !== "string" || Number.isNaN(Date.parse(running.startedAt)))) running = null;
      if (running) {
        const t = await s.readDb();
        if (t.inventuren.some((r) => Date.parse(r.finishedAt) && Date.parse(r.startedAt) === Date.parse(running.startedAt))) running = null;
        else running = { startedAt: running.startedAt, counts: running.counts ?? {} };
      }
      s.view.inventur = running;
    }
  }

  expectation(name, t) {
    const s = this.s;
    switch (name) {
      case "dashboard":
        return { expected: expectDashboard(t, s.clock, s.todayAlso) };
      case "artikel":
        return { expected: expectArticles(t, s.view.artikel) };
      case "einkauf": {
        // The suggestions as last computed: when a movement or an article was
        // added or removed, or the page opened; an edited article waits.
        // After a restore that kept both counts either may show.
        return [s.einkaufEither, s.einkaufBasis].filter(Boolean).map((basis) => {
          const { expected, state } = expectPurchasing(basis.t, basis.clock, s.view.einkauf);
          return {
            expected,
            done: () => {
              s.view.einkauf = state;
              s.einkaufBasis = basis;
              s.einkaufEither = null;
            },
          };
        });
      }
      case "inventur":
        return { expected: expectStocktake(t, s.view.inventur) };
      case "einstellungen":
        return { expected: expectSettings(t) };
      case "bewegungen":
        return { expected: expectJournal(t, s.view.bewegungen) };
    }
  }

  // Polls the page until it shows what the database says, or the time is up.
  // Where two states are allowed, the first is waited for a moment before
  // the other is taken.
  async settle(name, t) {
    const page = this.s.tabs[name];
    const wanted = [this.expectation(name, t)].flat();
    const start = Date.now();
    const end = start + this.settleMs;
    for (;;) {
      const actual = await page.evaluate(READERS[name]).catch((err) => ({ view: "unreadable", error: err.message }));
      const diffs = wanted.map((w) => differences(alignWindowed(w.expected, actual), actual));
      const hit = diffs.findIndex((d) => d.length === 0);
      if (hit === 0 || (hit > 0 && Date.now() - start > EITHER_MS)) {
        wanted[hit].done?.();
        return null;
      }
      if (Date.now() > end) return diffs[0];
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async compare(step, t, { missed = false } = {}) {
    let stop = false;
    // Each tab as it stands, visible or not: hidden tabs follow other tabs'
    // writes too. Only a write whose report never went out may wait until
    // the user comes back to a tab, which the check does for each tab then.
    if (missed) await this.s.show(this.pages);
    await Promise.all(
      this.pages.map(async (name) => {
        const diffs = await this.settle(name, t);
        if (name === "einstellungen" && (await this.flashProblems(step))) stop = true;
        if (!diffs) return;
        const text = diffs.map((d) => `${d.path}: expected ${JSON.stringify(d.expected)}, shown ${JSON.stringify(d.shown)}`).join("\n");
        if (this.fail(step, signatureOf(name, diffs), `${name} differs from the database:\n${text}`)) stop = true;
        if (stop) return;
        // Read afresh, the page must agree; then the run goes on from there.
        try {
          await this.s.reload(name);
          await this.pageOpened(name);
        } catch (err) {
          if (this.fail(step, `${name}:reload`, `${name} did not open again: ${String(err.message ?? err).split("\n")[0]}`)) stop = true;
          return;
        }
        const again = await this.settle(name, t);
        if (again) {
          const more = again.map((d) => `${d.path}: expected ${JSON.stringify(d.expected)}, shown ${JSON.stringify(d.shown)}`).join("\n");
          if (this.fail(step, `${name}:after-reload`, `${name} differs from the database even after a reload:\n${more}`)) stop = true;
        }
      }),
    );
    return stop;
  }

  // The settings tab's flash box over the time since the last look.
  flashProblems(step) {
    return this.s.tabs.einstellungen
      .evaluate(() => ({ log: window.__kbFlashLog ?? [], now: performance.now() }))
      .then(({ log, now }) => {
        let stop = false;
        for (const p of this.s.flash.problems(log, now, this.s.frozenSpans.einstellungen)) {
          if (this.fail(step, "einstellungen:flash", p)) stop = true;
        }
        return stop;
      })
      .catch(() => false);
  }

  // After a step that broke off, every page is opened anew so the next step starts clean.
  async recover() {
    const s = this.s;
    await s.closeWorker();
    s.expected.clear();
    for (const name of WATCHED) {
      if (s.frozen.has(name)) await s.resume(name).catch(() => {});
      await s.reload(name).catch(() => {});
      await this.pageOpened(name);
    }
    s.takeProblems();
  }

  async moveClock(op, pre) {
    const s = this.s;
    const was = s.clock;
    if (op.dt === "day") {
      const r = makeRng(op.seed);
      s.clock = localMidnight(s.clock + 24 * 3600_000) + r.int(1_000, 3 * 3600_000);
    } else {
      s.clock += op.dt;
    }
    // The check's clock jumps: a page may count the old day until the next movement.
    if (localMidnight(s.clock) !== localMidnight(was)) s.todayAlso = [...new Set([...s.todayAlso, todayCount(pre.movements, was)])];
    await s.applyClock();
  }

  /** Runs `ops`, or `steps` generated ones from `seed`. */
  async run({ seed, ops, steps }) {
    const gen = ops ? null : new Generator(seed);
    const total = ops ? ops.length : steps;
    try {
      await this.start(seed ?? 1);
      for (let i = 0; i < total; i++) {
        const s = this.s;
        const pre = await s.readDb();
        const op = ops ? ops[i] : gen.next({ s, pre });
        this.steps.push(op);
        await this.moveClock(op, pre);
        const ctx = { s, pre, extra: [] };
        let said;
        const t0 = Date.now();
        try {
          ({ said } = await runStep(ctx, op));
        } catch (err) {
          said = `${op.kind} broke off`;
          const what = err.what ?? "error";
          const stop = this.fail(i, `${op.kind}:${what}`, String(err.message ?? err).split("\n").slice(0, 8).join("\n"));
          if (stop) return this.result(seed);
          await this.recover();
        }
        for (const x of ctx.extra) if (this.fail(i, `${op.kind}:${x.what}`, x.detail)) return this.result(seed);
        this.said.push(said);
        const t1 = Date.now();
        for (const p of s.takeProblems()) if (this.fail(i, `${op.kind}:dialog`, p)) return this.result(seed);
        for (const e of s.pageErrors.splice(0)) if (this.fail(i, "pageerror", e)) return this.result(seed);
        const post = await s.readDb();
        if (post.movements.length !== pre.movements.length || maxId(post.movements) !== maxId(pre.movements)) s.todayAlso = [];
        // The purchasing page computes again once a movement or an article was
        // added or removed; a restore replaces records, which it may take as that.
        if (changeKey(post) !== s.einkaufBasis.key) {
          s.einkaufBasis = basisOf(post, s.clock);
          s.einkaufEither = null;
        } else if (ctx.replaced) s.einkaufEither = basisOf(post, s.clock);
        const stop = await this.compare(i, post, { missed: !!ctx.missed });
        this.log(`${String(i).padStart(4)} ${said} (${t1 - t0} ms; pages ${Date.now() - t1} ms)`);
        if (stop) return this.result(seed);
      }
      return this.result(seed);
    } finally {
      await this.s?.close();
    }
  }

  result(seed) {
    return { seed, ops: this.steps, said: this.said, failures: this.failures };
  }
}

const maxId = (list) => list.reduce((m, r) => Math.max(m, r.id), 0);

/** One run from a fresh profile. */
export function runSequence(options) {
  const { base, settleMs = 10000, pages, stopAt, log, debugDir, ...what } = options;
  return new Run({ base, settleMs, pages, stopAt, log, debugDir }).run(what);
}

/**
 * The shortest sequence (by dropping chunks, then single steps) that still
 * shows `signature`, each candidate run from a fresh profile. Stops when the
 * budget is spent and returns the shortest found so far.
 */
export async function shrink({ base, ops, signature, settleMs, budgetMs = 10 * 60_000, log = () => {} }) {
  const page = signature.split(":")[0];
  const pages = WATCHED.includes(page) ? [page] : [];
  const end = Date.now() + budgetMs;
  let runs = 0;
  let said = null;
  const fails = async (cand) => {
    runs++;
    const res = await runSequence({ base, ops: cand, stopAt: signature, pages, settleMs });
    const hit = res.failures.find((f) => f.signature === signature);
    if (!hit) return null;
    said = { said: res.said.slice(0, hit.step + 1), detail: hit.detail };
    return cand.slice(0, hit.step + 1);
  };
  // First the sequence as found: a failure that does not come again is reported as such.
  let cur = await fails(ops);
  if (!cur) return { ops, runs, complete: true, reproduced: false };
  let n = 2;
  while (cur.length >= 2 && Date.now() < end) {
    const size = Math.ceil(cur.length / n);
    const chunks = [];
    for (let i = 0; i < cur.length; i += size) chunks.push([i, Math.min(cur.length, i + size)]);
    let reduced = false;
    for (const [from, to] of chunks) {
      if (Date.now() >= end) break;
      const cand = [...cur.slice(0, from), ...cur.slice(to)];
      const kept = await fails(cand);
      if (kept) {
        cur = kept;
        n = Math.max(n - 1, 2);
        reduced = true;
        log(`    shrink: ${cur.length} steps`);
        break;
      }
    }
    if (!reduced) {
      if (size === 1) break;
      n = Math.min(cur.length, n * 2);
    }
  }
  // Drop-one passes until none drops.
  for (let changed = true; changed && Date.now() < end; ) {
    changed = false;
    for (let i = cur.length - 2; i >= 0 && Date.now() < end; i--) {
      const kept = await fails([...cur.slice(0, i), ...cur.slice(i + 1)]);
      if (kept) {
        cur = kept;
        changed = true;
        log(`    shrink: ${cur.length} steps`);
      }
    }
  }
  return { ops: cur, runs, complete: Date.now() < end, reproduced: true, ...said };
}

/**
 * The check: `seeds` runs of `steps` generated steps each, seeds from `seed` on;
 * each distinct failure shrunk within the budget. Returns everything found.
 */
export async function runModel({ base, seed, seeds = 1, steps, settleMs, shrinkBudgetMs, log = console.log, debugDir }) {
  const found = [];
  const runs = [];
  let opsRun = 0;
  // A failure seen with an earlier seed is shrunk once.
  const shrunkBefore = new Set();
  for (let k = 0; k < seeds; k++) {
    const sd = seed + k;
    log(`seed ${sd}: ${steps} steps`);
    const res = await runSequence({ base, seed: sd, steps, settleMs, log, debugDir });
    opsRun += res.ops.length;
    runs.push({ seed: sd, ops: res.ops, said: res.said });
    const seen = new Set();
    for (const f of res.failures) {
      if (seen.has(f.signature)) continue;
      seen.add(f.signature);
      const prefix = res.ops.slice(0, f.step + 1);
      let shrunk = null;
      if (shrinkBudgetMs > 0 && !shrunkBefore.has(f.signature)) {
        shrunkBefore.add(f.signature);
        log(`  shrinking ${f.signature} (${prefix.length} steps) …`);
        shrunk = await shrink({ base, ops: prefix, signature: f.signature, settleMs, budgetMs: shrinkBudgetMs, log });
        log(`  ${f.signature}: ${shrunk.ops.length} steps${shrunk.complete ? "" : " (budget spent)"} after ${shrunk.runs} runs`);
      }
      found.push({ seed: sd, ...f, prefixLength: prefix.length, shrunk });
    }
  }
  return { found, opsRun, runs };
}
