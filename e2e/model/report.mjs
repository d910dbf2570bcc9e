// The check's findings as text: each distinct failure with its shortest sequence.

export function report({ found, opsRun, runs = [] }, log = console.log, { steps = false } = {}) {
  if (steps) {
    for (const r of runs) {
      log(`\nseed ${r.seed}, the steps:`);
      r.said.forEach((said, i) => log(`  ${String(i).padStart(3)}. ${said}`));
    }
  }
  log(`\n${opsRun} steps run; ${found.length} distinct failure(s)`);
  for (const f of found) {
    log(`\n— seed ${f.seed}, step ${f.step}: ${f.signature}`);
    log(f.detail.replace(/^/gm, "    "));
    const s = f.shrunk;
    if (!s) continue;
    if (!s.reproduced) {
      log("    did not come again when the sequence was replayed");
      continue;
    }
    log(`    shortest sequence found (${s.ops.length} of ${f.prefixLength} steps${s.complete ? "" : ", shrinking stopped at its budget"}):`);
    s.ops.forEach((op, i) => log(`      ${i}. ${s.said?.[i] ?? op.kind}`));
    log(`    replay: node e2e/model/run.mjs --replay-json '${JSON.stringify(s.ops)}'`);
    if (s.detail) log(`    there: ${s.detail.replace(/\n/g, "\n           ")}`);
  }
}
