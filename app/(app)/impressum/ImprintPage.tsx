// The legal notice of the web version, with the publisher's identity.

import { PUBLISHER } from "@/shared/publisher";
import { LegalBlock, LegalPage, MailLink } from "@/shared/ui/LegalPage";

export function ImprintPage() {
  return (
    <LegalPage
      title="Impressum"
      footnote={
        "Hinweis: Falls eine USt-IdNr. vorhanden ist, oben ergänzen – ansonsten kann der Absatz „Umsatzsteuer\" entfernt werden."
      }
    >
      <LegalBlock title="Angaben gemäß § 5 DDG">
        {PUBLISHER.name}
        <br />
        Kistenbote
        <br />
        {PUBLISHER.street}
        <br />
        {PUBLISHER.postalCode} {PUBLISHER.town}
        <br />
        Deutschland
      </LegalBlock>
      <LegalBlock title="Kontakt">
        E-Mail: <MailLink address={PUBLISHER.email} />
      </LegalBlock>
      <LegalBlock title="Umsatzsteuer">
        Umsatzsteuer-Identifikationsnummer gemäß § 27a UStG:{" "}
        <span className="text-warn">[USt-IdNr. eintragen oder Absatz entfernen]</span>
      </LegalBlock>
      <LegalBlock title="Verantwortlich für den Inhalt nach § 18 Abs. 2 MStV">
        {PUBLISHER.name} (Anschrift wie oben)
      </LegalBlock>
      <LegalBlock title="Haftung für Inhalte" muted>
        Die Inhalte dieser Anwendung wurden mit größter Sorgfalt erstellt. Für die Richtigkeit, Vollständigkeit und
        Aktualität der Inhalte können wir jedoch keine Gewähr übernehmen. Als Diensteanbieter sind wir für eigene
        Inhalte nach den allgemeinen Gesetzen verantwortlich, aber nicht verpflichtet, übermittelte oder gespeicherte
        fremde Informationen zu überwachen.
      </LegalBlock>
      <LegalBlock title="Haftung für Links" muted>
        Die Anwendung kann Links zu Websites Dritter enthalten, auf deren Inhalte wir keinen Einfluss haben. Für die
        Inhalte der verlinkten Seiten ist stets der jeweilige Anbieter oder Betreiber verantwortlich.
      </LegalBlock>
      <LegalBlock title="Urheberrecht" muted>
        Die vom Betreiber erstellten Inhalte und Werke unterliegen dem deutschen Urheberrecht. Vervielfältigung,
        Bearbeitung und Verbreitung außerhalb der Grenzen des Urheberrechts bedürfen der schriftlichen Zustimmung des
        Betreibers.
      </LegalBlock>
    </LegalPage>
  );
}
