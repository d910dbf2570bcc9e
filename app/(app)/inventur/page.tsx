import { StocktakingPage } from "./StocktakingPage";

export default function Page() {
  return <StocktakingPage />;
}
