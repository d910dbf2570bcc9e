// Test registration for the browser tests; e2e/run.mjs runs what the files register.
const registered = [];

// test(name, fn, { timeout, skip, chromiumArgs }) — skip is a reason text; the test is then counted as
// skipped. chromiumArgs: extra browser switches, or a (possibly async) function returning them, run
// before the browser starts.
export function test(name, fn, options = {}) {
  registered.push({
    name,
    fn,
    timeout: options.timeout ?? 60000,
    skip: options.skip ?? null,
    chromiumArgs: options.chromiumArgs ?? [],
    file: currentFile,
  });
}

test.skip = (name, reason, fn) => test(name, fn, { skip: reason });

let currentFile = null;
export function setCurrentFile(file) {
  currentFile = file;
}
export function registeredTests() {
  return registered;
}
