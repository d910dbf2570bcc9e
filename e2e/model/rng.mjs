// A small seeded generator (mulberry32), so a seed always gives the same sequence.

export function makeRng(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    /** A fraction in [0, 1), rounded so that sequences print short. */
    frac: () => Math.floor(next() * 1e4) / 1e4,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
    shuffle(list) {
      const out = [...list];
      for (let i = out.length - 1; i > 0; i--) {
        const j = Math.floor(next() * (i + 1));
        [out[i], out[j]] = [out[j], out[i]];
      }
      return out;
    },
  };
}

/** Picks from `list` by a stored fraction, so a replayed step picks the same way. */
export function byFrac(list, f) {
  return list.length ? list[Math.min(list.length - 1, Math.floor(f * list.length))] : undefined;
}
