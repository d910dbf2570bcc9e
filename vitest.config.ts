import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  oxc: { jsx: { runtime: "automatic" } },
  resolve: { alias: { "@": root } },
  test: {
    reporters: ["default", "./tests/summary-reporter.ts"],
    // jsdom page tests wait on a real (fake) database; a loaded machine must not fail them.
    testTimeout: 20000,
    projects: [
      {
        extends: true,
        test: {
          name: "node",
          environment: "node",
          include: ["**/*.test.ts"],
          exclude: ["node_modules/**", "e2e/**", ".next*/**", "build/**"],
          setupFiles: ["fake-indexeddb/auto"],
        },
      },
      {
        extends: true,
        test: {
          name: "dom",
          environment: "jsdom",
          include: ["**/*.test.tsx"],
          exclude: ["node_modules/**", "e2e/**", ".next*/**", "build/**"],
          setupFiles: ["fake-indexeddb/auto"],
        },
      },
    ],
  },
});
