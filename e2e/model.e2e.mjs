// The model check in its short form: one fixed seed, a sequence of every kind
// of write a user can make, the six watched pages compared with the database
// after each step. The long form: node e2e/model/run.mjs --seed N --steps M.
import { test } from "./lib/harness.mjs";
import { runModel } from "./model/check.mjs";
import { report } from "./model/report.mjs";

const SEED = 22;
const STEPS = 60;

test(`a seeded sequence of writes (seed ${SEED}, ${STEPS} steps) leaves every watched page showing what the database holds`, async ({ base }) => {
  const result = await runModel({ base, seed: SEED, steps: STEPS, settleMs: 10000, shrinkBudgetMs: 0, log: () => {} });
  if (result.found.length === 0) return;
  const out = [];
  report(result, (l) => out.push(l), { steps: true });
  out.push("", `to shrink each failure to its shortest sequence: node e2e/model/run.mjs --seed ${SEED} --steps ${STEPS}`);
  throw new Error(out.join("\n"));
}, { timeout: 420000 });
