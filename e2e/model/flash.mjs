// The settings page's flash box as the check expects it. Each message the page
// gives starts its own timer of 4000 ms, which clears whatever is shown when it
// runs out; timers are neither restarted nor cancelled, so a message given less
// than 4000 ms after another goes when the other's time is up. The check knows
// only when it started an action that gives a message (`lo`) and, from the
// page's log of the box, when the message came (`hi`): a timer started between
// the two. All times are the page's own (performance.now).

export const FLASH_MS = 4000;
// A page timer never runs early; the log notes a change a moment after it.
const EARLY_MS = 20;
// A loaded machine runs a timer late, but never this late.
const LATE_MS = 3000;

export class FlashModel {
  constructor(since = 0) {
    this.since = since;
    this.shows = [];
    this.seen = 0; // log entries looked at
    this.text = null; // shown after them
    this.appear = null; // since when
    this.lateSaid = false;
  }

  /** The page gives `text` at page time `lo` or a little later. */
  given(text, lo) {
    const show = { text, lo, hi: Infinity, used: false };
    this.shows.push(show);
    return show;
  }

  /**
   * Whether the log shows the message: it came after it was given, or it was
   * shown already then (the same text again changes nothing in the box).
   */
  came(log, show) {
    const mine = log.filter((e) => e.t >= this.since);
    const after = mine.find((e) => e.t >= show.lo && e.text === show.text);
    if (after) {
      show.hi = after.t;
      return true;
    }
    const before = mine.filter((e) => e.t < show.lo).at(-1);
    return before?.text === show.text;
  }

  /**
   * What the log shows that the rule forbids: a message that came from no
   * action, one cleared before any running timer was up, one that stays past
   * every timer. `frozen`: spans of page time in which the page was frozen.
   */
  problems(log, now, frozen = []) {
    const out = [];
    const mine = log.filter((e) => e.t >= this.since);
    for (const e of mine.slice(this.seen)) {
      if (e.text !== null) {
        if (!this.shows.some((s) => s.text === e.text && s.lo <= e.t)) out.push(`flash ${JSON.stringify(e.text)} came at ${ms(e.t)} though nothing gave it`);
        this.text = e.text;
        this.appear = e.t;
        this.lateSaid = false;
        continue;
      }
      if (this.text === null) continue;
      // The timer that cleared it: up by now, and perhaps still running when the message came.
      const timer = this.shows.find(
        (s) => !s.used && s.lo + FLASH_MS - EARLY_MS <= e.t && (s.hi === Infinity || s.hi + FLASH_MS + LATE_MS >= this.appear),
      );
      if (timer) timer.used = true;
      else {
        const given = this.shows.map((s) => ms(s.lo)).join(", ");
        out.push(`flash ${JSON.stringify(this.text)} came at ${ms(this.appear)} and went at ${ms(e.t)}, before any message's ${FLASH_MS} ms were up (messages given at ${given || "–"})`);
      }
      this.text = null;
      this.appear = null;
    }
    this.seen = mine.length;
    // Shown still: its own timer, started no later than it came, must have cleared it by now.
    if (this.text !== null && !this.lateSaid) {
      const deadline = this.appear + FLASH_MS + LATE_MS;
      const wasFrozen = frozen.some((f) => f.to >= this.appear);
      if (now > deadline && !wasFrozen) {
        out.push(`flash ${JSON.stringify(this.text)} came at ${ms(this.appear)} and is still shown at ${ms(now)}`);
        this.lateSaid = true;
      }
    }
    return out;
  }
}

const ms = (t) => `${Math.round(t)} ms`;
