import type { NextConfig } from "next";
import { PHASE_DEVELOPMENT_SERVER } from "next/constants";

// `next dev` uses distDir as scratch space and would wipe the export the
// desktop host embeds, so the dev server gets its own folder.
export default function config(phase: string): NextConfig {
  return {
    output: "export",
    distDir: phase === PHASE_DEVELOPMENT_SERVER ? ".next" : ".next-export",
    trailingSlash: false,
    images: { unoptimized: true },
    reactStrictMode: true,
  };
}
