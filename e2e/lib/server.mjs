// Starts and stops the test HTTP adapter that serves the embedded web export.
import { spawn } from "node:child_process";
import { existsSync, accessSync, constants } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
export const exportDir = path.join(repoRoot, ".next-export");

export function serverBinary() {
  return process.env.KISTENBOTE_TEST_SERVER || path.join(repoRoot, "build", "kistenbote-test-server");
}

// Returns a list of human-readable problems; empty when everything needed is there.
export function missingPrerequisites() {
  const problems = [];
  if (!existsSync(path.join(exportDir, "dashboard.html"))) {
    problems.push(`web export missing: ${exportDir}/dashboard.html — run \`NEXT_TELEMETRY_DISABLED=1 npx next build\` first`);
  }
  const bin = serverBinary();
  try {
    accessSync(bin, constants.X_OK);
  } catch {
    problems.push(
      `test HTTP adapter missing or not executable: ${bin} — build it with ` +
        "`cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j4 --target kistenbote-test-server` " +
        "(or point KISTENBOTE_TEST_SERVER at it)",
    );
  }
  if (!existsSync("/usr/bin/chromium")) problems.push("/usr/bin/chromium missing — `apt-get install chromium`");
  return problems;
}

// Spawns the adapter with --port 0 and resolves once it printed its listening line.
// `bin`: another build of the adapter (a benchmark comparing two builds).
export function startServer({ timeoutMs = 15000, bin = serverBinary() } = {}) {
  const child = spawn(bin, ["--port", "0"], { stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (d) => {
    stderr += d;
    if (stderr.length > 20000) stderr = stderr.slice(-20000);
  });
  return new Promise((resolve, reject) => {
    let buf = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`${bin} printed no "listening on" line within ${timeoutMs} ms\n${stderr}`));
    }, timeoutMs);
    child.once("error", (err) => {
      clearTimeout(timer);
      reject(new Error(`cannot start ${bin}: ${err.message}`));
    });
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`${bin} exited before listening (code ${code}, signal ${signal})\n${stderr}`));
    });
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (d) => {
      buf += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(buf);
      if (!m) return;
      clearTimeout(timer);
      child.removeAllListeners("exit");
      child.stdout.removeAllListeners("data");
      child.stdout.resume();
      resolve({ base: m[1], child, stderr: () => stderr, stop: () => stopServer(child) });
    });
  });
}

export function stopServer(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const kill = setTimeout(() => child.kill("SIGKILL"), 3000);
    child.once("exit", () => {
      clearTimeout(kill);
      resolve();
    });
    child.kill("SIGTERM");
  });
}
