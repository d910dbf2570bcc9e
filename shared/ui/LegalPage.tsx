// The frame both legal pages share: heading, one card of titled blocks, and a
// small line under the card.

import type { ReactNode } from "react";

export function LegalPage({ title, children, footnote }: { title: string; children: ReactNode; footnote: ReactNode }) {
  return (
    <div className="max-w-2xl space-y-6">
      <h1 className="text-2xl font-bold">{title}</h1>
      <div className="card space-y-4 p-6 text-sm leading-relaxed">{children}</div>
      <p className="text-xs text-mut">{footnote}</p>
    </div>
  );
}

export function LegalBlock({ title, muted = false, children }: { title: string; muted?: boolean; children: ReactNode }) {
  return (
    <section>
      <h2 className="mb-1 font-semibold">{title}</h2>
      <p className={muted ? "text-mut" : undefined}>{children}</p>
    </section>
  );
}

export function MailLink({ address }: { address: string }) {
  return (
    <a href={`mailto:${address}`} className="text-acc underline">
      {address}
    </a>
  );
}
