// Root of every document: language, head, style sheet and the theme script
// that must run before the body is painted.

import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import type { Metadata, Viewport } from "next";
import type { ReactNode } from "react";
import { THEME_SCRIPT } from "@/shared/theme";
import "./globals.css";

// 16 hex digits of the icon's SHA-256, read when the documents are rendered at
// build time: a new picture gets a new address, so no cache keeps the old one.
const ICON_VERSION = createHash("sha256")
  .update(readFileSync(path.join(process.cwd(), "public", "icon.svg")))
  .digest("hex")
  .slice(0, 16);

export const metadata: Metadata = {
  title: "Kistenbote – Lager & Inventur",
  description:
    "Lagerverwaltung mit eigenen Sektionen, Artikelnummern, Buchungen, Inventur und KI-Assistent.",
  manifest: "/manifest.webmanifest",
  // The query only marks the version; the host ignores it.
  icons: { icon: [{ url: `/icon.svg?${ICON_VERSION}`, type: "image/svg+xml", sizes: "any" }] },
};

export const viewport: Viewport = {
  width: "device-width",
  initialScale: 1,
  themeColor: "#0a0e14",
};

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    // The inline script adds data-theme before hydration.
    <html lang="de" suppressHydrationWarning>
      <body className="bg-bg0 text-ink antialiased">
        <script dangerouslySetInnerHTML={{ __html: THEME_SCRIPT }} />
        {children}
      </body>
    </html>
  );
}
