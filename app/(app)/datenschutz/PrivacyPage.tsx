// The privacy notice of the web version: everything stays on the user's
// device except what the assistant sends when the user uses it.

import { PUBLISHER } from "@/shared/publisher";
import { LegalBlock, LegalPage, MailLink } from "@/shared/ui/LegalPage";

export function PrivacyPage() {
  return (
    <LegalPage title="Datenschutzerklärung" footnote="Stand: Juli 2026">
      <LegalBlock title="1. Verantwortlicher">
        {PUBLISHER.name}, {PUBLISHER.street}, {PUBLISHER.postalCode} {PUBLISHER.town}, E-Mail:{" "}
        <MailLink address={PUBLISHER.email} />
      </LegalBlock>
      <LegalBlock title="2. Ihre Lagerdaten bleiben bei Ihnen" muted>
        Kistenbote speichert Ihre Lagerdaten (Sektionen, Artikel, Buchungen, Inventuren) ausschließlich lokal auf
        Ihrem Gerät – im Browser oder im Desktop-Programm. Diese Daten werden weder an unsere Server übertragen noch
        dort gespeichert. Sicherungen erstellen Sie selbst über die Export-Funktion.
      </LegalBlock>
      <LegalBlock title="3. KI-Assistent (optional)" muted>
        Wenn Sie den KI-Assistenten aktiv nutzen, werden Ihre Chat-Eingaben und die für die Antwort nötigen
        Bestandsinformationen an Anthropic PBC (USA) übermittelt, um die Antwort zu erzeugen. Die Nutzung ist
        freiwillig; ohne aktive Nutzung werden keine Daten übertragen. Es gelten die Datenschutzbestimmungen von
        Anthropic.
      </LegalBlock>
      <LegalBlock title="4. Hosting" muted>
        Die Webversion wird bei {PUBLISHER.hostingCompany} in den USA gehostet. Der Anbieter verarbeitet technisch
        notwendige Verbindungsdaten (z. B. die IP-Adresse) in Server-Logfiles. Rechtsgrundlage ist unser berechtigtes
        Interesse an einem sicheren und stabilen Betrieb (Art. 6 Abs. 1 lit. f DSGVO).
      </LegalBlock>
      <LegalBlock title="5. Ihre Rechte" muted>
        Sie haben nach der DSGVO das Recht auf Auskunft, Berichtigung, Löschung, Einschränkung der Verarbeitung,
        Datenübertragbarkeit und Widerspruch. Da Ihre Lagerdaten ausschließlich bei Ihnen liegen, können Sie sie
        jederzeit selbst einsehen, exportieren und löschen (Einstellungen → Daten &amp; Sicherung). Alle Anfragen
        richten Sie bitte an die oben genannte E-Mail-Adresse. Außerdem haben Sie das Recht, sich bei einer
        Datenschutz-Aufsichtsbehörde zu beschweren.
      </LegalBlock>
    </LegalPage>
  );
}
