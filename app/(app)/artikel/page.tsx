import { Suspense } from "react";
import { ArticlesPage } from "./ArticlesPage";

// The page reads its query string on the client; the prerendered document
// carries the frame with an empty content area.
export default function Page() {
  return (
    <Suspense fallback={null}>
      <ArticlesPage />
    </Suspense>
  );
}
