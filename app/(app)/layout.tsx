// Workspace frame: sidebar beside the page for every workspace route.

import type { ReactNode } from "react";
import { AppSidebar } from "@/shared/ui/AppSidebar";

export default function WorkspaceLayout({ children }: { children: ReactNode }) {
  return (
    <div className="min-h-screen md:flex">
      <AppSidebar />
      <main className="min-w-0 flex-1 px-4 py-6 md:px-8 md:py-8">
        <div className="mx-auto max-w-[1100px]">{children}</div>
      </main>
    </div>
  );
}
