"use client";
// Workspace navigation: brand, the fixed entries, theme switch and legal links.
// Links are client-side so navigation fetches the route payload only.

import {
  ArrowLeftRight,
  Boxes,
  ClipboardList,
  LayoutDashboard,
  Package,
  Settings,
  ShoppingCart,
  Sparkles,
  type LucideIcon,
} from "lucide-react";
import Link from "next/link";
import { usePathname } from "next/navigation";
import { ThemeToggle } from "@/shared/ui/ThemeToggle";

export interface NavItem {
  href: string;
  label: string;
  Icon: LucideIcon;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { href: "/dashboard", label: "Dashboard", Icon: LayoutDashboard },
  { href: "/artikel", label: "Artikel", Icon: Package },
  { href: "/inventur", label: "Inventur", Icon: ClipboardList },
  { href: "/einkauf", label: "Einkauf", Icon: ShoppingCart },
  { href: "/bewegungen", label: "Bewegungen", Icon: ArrowLeftRight },
  { href: "/ki", label: "KI-Assistent", Icon: Sparkles },
  { href: "/einstellungen", label: "Einstellungen", Icon: Settings },
];

/** Prefix match, so "/dashboard.html" (the desktop start document) marks Dashboard. */
export function isNavActive(pathname: string | null | undefined, href: string): boolean {
  return (pathname ?? "").startsWith(href);
}

const LINK = "flex items-center gap-2.5 rounded-lg px-3 py-2 text-sm font-medium whitespace-nowrap transition-colors";
const LINK_ACTIVE = "bg-acc/10 text-acc";
const LINK_IDLE = "text-mut hover:bg-bg2 hover:text-ink";

export function AppSidebar() {
  const pathname = usePathname();
  return (
    <aside className="sticky top-0 z-40 flex w-full shrink-0 flex-row items-center gap-2 overflow-x-auto border-b border-line bg-bg1 px-3 py-2 md:h-screen md:w-60 md:flex-col md:items-stretch md:gap-0 md:overflow-visible md:border-r md:border-b-0 md:px-4 md:py-6">
      <Link href="/dashboard" className="mr-2 flex items-center gap-2.5 md:mr-0 md:mb-8 md:px-2">
        <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-xl bg-acc/10 text-acc">
          <Boxes size={20} />
        </span>
        <span className="hidden md:block">
          <span className="block text-[15px] leading-tight font-bold">Kistenbote</span>
          <span className="block text-[11px] text-mut">Lager &amp; Inventur</span>
        </span>
      </Link>
      <nav className="flex flex-row gap-1 md:flex-col">
        {NAV_ITEMS.map(({ href, label, Icon }) => {
          const active = isNavActive(pathname, href);
          return (
            <Link
              key={href}
              href={href}
              className={`${LINK} ${active ? LINK_ACTIVE : LINK_IDLE}`}
              aria-current={active ? "page" : undefined}
            >
              <Icon size={17} />
              <span>{label}</span>
            </Link>
          );
        })}
      </nav>
      <div className="mt-auto hidden pt-6 md:block">
        <div className="mt-2 flex items-center gap-2 px-3">
          <ThemeToggle kompakt />
          <span className="text-[11px] text-mut/80">Hell / Dunkel</span>
        </div>
        <div className="mt-2 flex flex-wrap gap-x-2 gap-y-1 px-3 text-[11px] text-mut/80">
          <Link href="/impressum" className="hover:text-ink">
            Impressum
          </Link>
          <span>·</span>
          <Link href="/datenschutz" className="hover:text-ink">
            Datenschutz
          </Link>
        </div>
      </div>
    </aside>
  );
}
