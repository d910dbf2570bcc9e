// Placeholder until the page is built: the frame with an empty main area.
export default function ImpressumPage() {
  return null;
}
