// "/": the public start page, in the root layout alone.
import { LandingPage } from "./LandingPage";

export default function Page() {
  return <LandingPage />;
}
