import type { Metadata } from "next";
import { PrivacyPage } from "./PrivacyPage";

export const metadata: Metadata = { title: "Datenschutzerklärung – Kistenbote" };

export default function Page() {
  return <PrivacyPage />;
}
