import { AssistantPage } from "./AssistantPage";

export default function Page() {
  return <AssistantPage />;
}
