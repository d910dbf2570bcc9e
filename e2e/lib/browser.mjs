// Launches Debian's chromium with a fresh profile, so IndexedDB and window storage start empty.
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// The desktop window's size, so width-dependent columns show as they do there.
export const VIEWPORT = { width: 1280, height: 820 };

// extraArgs: further Chromium switches for one launch (e.g. a fake camera).
export async function launchFreshContext({ extraArgs = [], ...options } = {}) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'kistenbote-e2e-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: [...CHROMIUM_ARGS, ...extraArgs],
      viewport: VIEWPORT,
      locale: 'de-DE',
      timezoneId: 'Europe/Berlin',
      ...options,
    });
  } catch (err) {
    rmSync(profile, { recursive: true, force: true });
    throw err;
  }
  const close = async () => {
    await context.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, profile, close };
}
