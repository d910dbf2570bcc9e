// One movement as the short lists show it: arrow, title, time, signed change.

import { ArrowDownRight, ArrowUpRight } from "lucide-react";
import type { ReactNode } from "react";
import { formatDateTime } from "@/shared/format";
import { formatDelta, isIncoming } from "@/shared/movementDelta";
import type { Movement } from "@/store";

export function MovementRow({ movement: m, title, after }: { movement: Movement; title: ReactNode; after?: ReactNode }) {
  const up = isIncoming(m.delta);
  const tone = up ? "text-ok" : "text-bad";
  return (
    <li className="flex items-center gap-3 py-2">
      {up ? (
        <ArrowUpRight size={16} className={`shrink-0 ${tone}`} />
      ) : (
        <ArrowDownRight size={16} className={`shrink-0 ${tone}`} />
      )}
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm">{title}</div>
        <div className="text-xs text-mut">{formatDateTime(m.createdAt)}</div>
      </div>
      <div className="shrink-0 text-right">
        <div className={`text-sm font-semibold tabular-nums ${tone}`}>{formatDelta(m.delta, m.einheit)}</div>
        {after}
      </div>
    </li>
  );
}
