// Section marker: coloured dot and name, or a muted dash when there is none
// (also when the article's section has been deleted).

import type { Section } from "@/store";

export interface SectionBadgeProps {
  sektion?: Pick<Section, "name" | "farbe"> | null;
}

export function SectionBadge({ sektion }: SectionBadgeProps) {
  if (!sektion) return <span className="text-mut">–</span>;
  return (
    <span className="inline-flex items-center gap-1.5 text-sm">
      <span className="h-2 w-2 shrink-0 rounded-full" style={{ backgroundColor: sektion.farbe }} />
      {sektion.name}
    </span>
  );
}
