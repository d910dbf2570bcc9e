// Key-figure card of the dashboard. The figure arrives already formatted.

import type { ReactNode } from "react";

export type StatTone = "normal" | "warn" | "ok";

export interface StatCardProps {
  label: string;
  wert: string;
  sub?: string;
  tone?: StatTone;
  icon?: ReactNode;
}

export function StatCard({ label, wert, sub, tone = "normal", icon }: StatCardProps) {
  const colour = tone === "warn" ? "text-warn" : tone === "ok" ? "text-ok" : "text-ink";
  return (
    <div className="card p-4">
      <div className="flex items-center justify-between gap-2">
        <span className="text-xs font-medium tracking-wider text-mut uppercase">{label}</span>
        {icon}
      </div>
      <div className={`mt-2 text-2xl font-bold tabular-nums ${colour}`}>{wert}</div>
      {sub ? <div className="mt-1 text-xs text-mut">{sub}</div> : null}
    </div>
  );
}
