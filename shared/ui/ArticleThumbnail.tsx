"use client";
// Article photo, small (table rows, form) or large (detail view). The object
// URL lives exactly as long as the blob is shown.

import { Package } from "lucide-react";
import { useEffect, useState } from "react";

export interface ArticleThumbnailProps {
  blob?: Blob | null;
  name: string;
  gross?: boolean;
}

export function ArticleThumbnail({ blob, name, gross = false }: ArticleThumbnailProps) {
  const [url, setUrl] = useState<string | null>(null);

  useEffect(() => {
    if (!blob) {
      setUrl(null);
      return;
    }
    const made = URL.createObjectURL(blob);
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [blob]);

  if (!blob) {
    if (gross) return null;
    return (
      <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-md border border-line bg-bg2">
        <Package size={14} className="text-mut/50" />
      </span>
    );
  }
  if (!url) {
    // Blob present, URL not made yet (first render): keep the footprint.
    return gross ? null : <span className="block h-9 w-9 shrink-0 rounded-md border border-line" />;
  }
  return gross ? (
    // eslint-disable-next-line @next/next/no-img-element
    <img src={url} alt={name} className="block max-h-48 w-full rounded-lg border border-line object-contain" />
  ) : (
    // eslint-disable-next-line @next/next/no-img-element
    <img src={url} alt={name} className="block h-9 w-9 shrink-0 rounded-md border border-line object-cover" />
  );
}
