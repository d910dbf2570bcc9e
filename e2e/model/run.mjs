#!/usr/bin/env node
// The model check at length: generated sequences of writes with the six
// watched pages compared with the database after every step, each failure
// shrunk to its shortest sequence.
//
//   node e2e/model/run.mjs --seed N --steps M [--seeds K] [--settle-ms T]
//                          [--shrink-minutes S | --no-shrink] [--replay FILE [--shrink]] [--out FILE]
//                          [--debug-dir DIR]
//
// --seeds K runs the seeds N … N+K−1; --replay FILE (or --replay-json TEXT)
// runs a sequence (a JSON list of steps, as printed with a failure) instead of
// generating one, and with --shrink shrinks what it finds; --debug-dir keeps
// screenshots of every tab at each failure. Needs the web export and
// build/kistenbote-test-server, as the browser tests do.
import { readFileSync, writeFileSync } from "node:fs";
import { missingPrerequisites, startServer } from "../lib/server.mjs";
import { runModel, runSequence, shrink } from "./check.mjs";
import { report } from "./report.mjs";

function args(argv) {
  const out = { seed: 1, steps: 60, seeds: 1, settleMs: 10000, shrinkMinutes: 15, replay: null, out: null };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const v = () => argv[++i];
    if (a === "--seed") out.seed = Number(v());
    else if (a === "--steps") out.steps = Number(v());
    else if (a === "--seeds") out.seeds = Number(v());
    else if (a === "--settle-ms") out.settleMs = Number(v());
    else if (a === "--shrink-minutes") out.shrinkMinutes = Number(v());
    else if (a === "--no-shrink") out.shrinkMinutes = 0;
    else if (a === "--replay") out.replay = v();
    else if (a === "--replay-json") out.replayJson = v();
    else if (a === "--shrink") out.shrinkReplay = true;
    else if (a === "--out") out.out = v();
    else if (a === "--quiet") out.quiet = true;
    else if (a === "--debug-dir") out.debugDir = v();
    else throw new Error(`unknown argument ${a}`);
  }
  return out;
}

async function main() {
  const o = args(process.argv.slice(2));
  const problems = missingPrerequisites();
  if (problems.length) {
    problems.forEach((p) => console.log(`error: ${p}`));
    return 1;
  }
  const server = await startServer();
  const quiet = o.quiet ? () => {} : console.log;
  try {
    let result;
    if (o.replay || o.replayJson) {
      const ops = JSON.parse(o.replayJson ?? readFileSync(o.replay, "utf8"));
      const res = await runSequence({ base: server.base, ops, settleMs: o.settleMs, log: quiet, debugDir: o.debugDir });
      const found = [];
      for (const f of res.failures) {
        if (found.some((g) => g.signature === f.signature)) continue;
        const shrunk = o.shrinkMinutes > 0 && o.shrinkReplay
          ? await shrink({ base: server.base, ops: res.ops.slice(0, f.step + 1), signature: f.signature, settleMs: o.settleMs, budgetMs: o.shrinkMinutes * 60_000, log: quiet })
          : null;
        found.push({ seed: "replay", ...f, prefixLength: f.step + 1, shrunk });
      }
      result = { opsRun: res.ops.length, found, runs: [{ seed: "replay", ops: res.ops, said: res.said }] };
    } else {
      result = await runModel({ base: server.base, seed: o.seed, seeds: o.seeds, steps: o.steps, settleMs: o.settleMs, shrinkBudgetMs: o.shrinkMinutes * 60_000, log: quiet, debugDir: o.debugDir });
    }
    report(result);
    if (o.out) writeFileSync(o.out, JSON.stringify(result, null, 2));
    return result.found.length ? 1 : 0;
  } finally {
    await server.stop();
  }
}

main().then(
  (code) => process.exit(code),
  (err) => {
    console.log(`error: ${err?.stack ?? err}`);
    process.exit(1);
  },
);
