import { MovementsPage } from "./MovementsPage";

export default function Page() {
  return <MovementsPage />;
}
