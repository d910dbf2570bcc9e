// Who publishes the web version: shown by the imprint and the privacy notice,
// and the address the landing page's mail links write to. Placeholder values:
// replace them with the real publisher before the site goes online.

export const PUBLISHER = {
  name: "Max Mustermann",
  street: "Musterstraße 1",
  postalCode: "12345",
  town: "Musterstadt",
  email: "kontakt@kistenbote.example",
  /** Hosts the web version's files (privacy notice, block "Hosting"). */
  hostingCompany: "Muster-Hosting Inc.",
} as const;

export function mailtoPublisher(subject?: string): string {
  return `mailto:${PUBLISHER.email}` + (subject === undefined ? "" : `?subject=${encodeURIComponent(subject)}`);
}
