import { PurchasingPage } from "./PurchasingPage";

export default function Page() {
  return <PurchasingPage />;
}
