import type { Metadata } from "next";
import { ImprintPage } from "./ImprintPage";

export const metadata: Metadata = { title: "Impressum – Kistenbote" };

export default function Page() {
  return <ImprintPage />;
}
