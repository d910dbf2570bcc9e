// The public start page of the web version: what the program does, the
// download and the way into the application. Static markup only, so the
// prerendered document is complete before any script runs; the mock-up is a
// picture of the dashboard with fixed figures, not data.

import {
  ArrowDownRight,
  ArrowRight,
  ArrowUpRight,
  Bot,
  Boxes,
  ClipboardList,
  Download,
  Printer,
  ScanLine,
  Shield,
  type LucideIcon,
} from "lucide-react";
import Link from "next/link";
import type { ReactNode } from "react";
import { mailtoPublisher } from "@/shared/publisher";

const INSTALLER_PATH = "/downloads/Kistenbote-Setup.exe";
const MACOS_SUBJECT = "macOS-Version Kistenbote";

const BUTTON_LARGE = "px-5 py-2.5 text-base";

export function LandingPage() {
  return (
    <div className="mx-auto max-w-5xl px-4">
      <Header />
      <Hero />
      <DashboardMockup />
      <Features />
      <DownloadSection />
      <Footer />
    </div>
  );
}

function Header() {
  return (
    <header className="flex items-center justify-between py-5">
      <div className="flex items-center gap-2.5">
        <span className="flex h-9 w-9 items-center justify-center rounded-xl bg-acc/10 text-acc">
          <Boxes size={20} />
        </span>
        <span>
          <span className="block text-[15px] leading-tight font-bold">Kistenbote</span>
          <span className="block text-[11px] text-mut">Lager &amp; Inventur</span>
        </span>
      </div>
      <nav className="hidden items-center gap-6 text-sm sm:flex">
        <a href="#funktionen" className="text-mut hover:text-ink">
          Funktionen
        </a>
        <a href="#download" className="text-mut hover:text-ink">
          Download
        </a>
      </nav>
    </header>
  );
}

function Hero() {
  return (
    <section className="py-14 text-center">
      <h1 className="mx-auto max-w-2xl text-4xl leading-tight font-bold sm:text-5xl">
        Ihr Lager. <span className="text-acc">Im Griff.</span>
      </h1>
      <p className="mx-auto mt-4 max-w-xl text-mut">
        Die Lagerverwaltung mit Inventur, Barcode-Scanner und KI-Assistent – gemacht für Werkstatt, Handwerk und
        kleine Betriebe. In 2 Minuten startklar, ohne Schulung.
      </p>
      <div className="mt-8 flex flex-wrap justify-center gap-3">
        <a href={INSTALLER_PATH} download className={`btn ${BUTTON_LARGE}`}>
          <Download size={16} />
          Download für Windows
        </a>
      </div>
    </section>
  );
}

const MOCK_NAV = ["Dashboard", "Artikel", "Inventur", "Bewegungen", "KI-Assistent"];

const MOCK_TILES: { label: string; value: string; warn?: boolean }[] = [
  { label: "Artikel", value: "248" },
  { label: "Lagerwert", value: "84.310 €" },
  { label: "Unter Mindestbestand", value: "4", warn: true },
  { label: "Bewegungen heute", value: "37" },
];

const MOCK_CRITICAL: [string, string][] = [
  ["PVC-U Rohr DN 110", "12 / 20 m"],
  ["PP Platte 8 mm", "4 / 6 Platten"],
  ["Rundstahl Ø 20 mm", "7 / 10 Stangen"],
];

const MOCK_MOVEMENTS: { text: string; value: string; receipt: boolean }[] = [
  { text: "R-1001 · PVC-U Rohr", value: "-4 m", receipt: false },
  { text: "P-2001 · PE-HD Platte", value: "+10 Platten", receipt: true },
  { text: "K-4001 · Schrauben M8", value: "-1 Paket", receipt: false },
];

function MockPanel({ title, titleClass, children }: { title: string; titleClass: string; children: ReactNode }) {
  return (
    <div className="min-w-0 rounded-lg border border-line bg-bg1 p-2.5">
      <div className={`mb-1.5 text-[10px] font-semibold ${titleClass}`}>{title}</div>
      <div className="space-y-1">{children}</div>
    </div>
  );
}

function MockRow({ children, value, valueClass }: { children: ReactNode; value: string; valueClass: string }) {
  return (
    <div className="flex items-center justify-between gap-2 text-[9px]">
      <span className="flex min-w-0 items-center gap-1 truncate">{children}</span>
      <span className={`shrink-0 font-semibold ${valueClass}`}>{value}</span>
    </div>
  );
}

function DashboardMockup() {
  return (
    <section className="mb-16" data-mock="dashboard">
      <div className="card overflow-hidden shadow-2xl shadow-black/50">
        <div className="flex items-center gap-2 border-b border-line bg-bg2 px-3 py-2">
          <span className="h-2.5 w-2.5 rounded-full bg-bad/60" />
          <span className="h-2.5 w-2.5 rounded-full bg-warn/60" />
          <span className="h-2.5 w-2.5 rounded-full bg-ok/60" />
          <span className="ml-2 rounded bg-bg0 px-2 py-0.5 text-[10px] text-mut">kistenbote – Dashboard</span>
        </div>
        <div className="flex">
          <div data-mock="sidebar" className="hidden w-32 shrink-0 border-r border-line bg-bg1 p-2.5 sm:block">
            <div className="mb-3 flex items-center gap-1.5">
              <span className="flex h-5 w-5 items-center justify-center rounded-md bg-acc/10 text-acc">
                <Boxes size={11} />
              </span>
              <span className="text-[10px] font-bold">Kistenbote</span>
            </div>
            <div className="space-y-0.5">
              {MOCK_NAV.map((label, i) => (
                <div
                  key={label}
                  className={`rounded-md px-2 py-1 text-[9px] ${i === 0 ? "bg-acc/10 text-acc" : "text-mut"}`}
                >
                  {label}
                </div>
              ))}
            </div>
          </div>
          <div className="min-w-0 flex-1 space-y-2.5 p-3">
            <div className="grid grid-cols-4 gap-2">
              {MOCK_TILES.map(({ label, value, warn }) => (
                <div key={label} className="min-w-0 rounded-lg border border-line bg-bg1 p-2">
                  <div className="truncate text-[8px] text-mut uppercase">{label}</div>
                  <div className={`text-sm font-bold ${warn ? "text-warn" : ""}`}>{value}</div>
                </div>
              ))}
            </div>
            <div className="grid grid-cols-2 gap-2">
              <MockPanel title="⚠ Kritischer Bestand" titleClass="text-warn">
                {MOCK_CRITICAL.map(([name, value]) => (
                  <MockRow key={name} value={value} valueClass="text-warn">
                    <span className="truncate">{name}</span>
                  </MockRow>
                ))}
              </MockPanel>
              <MockPanel title="Letzte Bewegungen" titleClass="">
                {MOCK_MOVEMENTS.map(({ text, value, receipt }) => {
                  const Icon = receipt ? ArrowUpRight : ArrowDownRight;
                  const colour = receipt ? "text-ok" : "text-bad";
                  return (
                    <MockRow key={text} value={value} valueClass={colour}>
                      <Icon size={9} className={`shrink-0 ${colour}`} />
                      <span className="truncate">{text}</span>
                    </MockRow>
                  );
                })}
              </MockPanel>
            </div>
          </div>
        </div>
      </div>
    </section>
  );
}

const FEATURES: { Icon: LucideIcon; heading: string; text: string }[] = [
  {
    Icon: Boxes,
    heading: "Eigene Sektionen",
    text: "Rohre, Platten, Eisen – Sie strukturieren Ihr Lager genau so, wie Ihr Betrieb arbeitet. Mit eigenen Artikelnummern, Lagerorten und Mindestbeständen.",
  },
  {
    Icon: ScanLine,
    heading: "Barcode & QR",
    text: "USB-Scanner oder Handy-Kamera: Artikel scannen, Enter drücken, Entnahme gebucht. QR-Etiketten fürs Regal drucken Sie direkt aus der App.",
  },
  {
    Icon: ClipboardList,
    heading: "Inventur ohne Stress",
    text: "Geführter Zählmodus mit Fortschritt und Differenzanzeige. Beim Abschluss werden Korrekturen automatisch gebucht – mit Bericht.",
  },
  {
    Icon: Printer,
    heading: "Bestelllisten auf Knopfdruck",
    text: "Alle Artikel unter Mindestbestand als fertige Bestellliste mit Mengenvorschlag – ausdrucken, abhaken, fertig.",
  },
  {
    Icon: Bot,
    heading: "KI-Assistent",
    text: "„Buche 5 m Entnahme auf R-1001 für Auftrag 26-130\" – der Assistent legt Artikel an, bucht Bestände und beantwortet Lagerfragen.",
  },
  {
    Icon: Shield,
    heading: "Ihre Daten bleiben bei Ihnen",
    text: "Alle Lagerdaten liegen lokal auf Ihrem Gerät – keine Cloud-Pflicht, DSGVO-freundlich. Export und Sicherung jederzeit.",
  },
];

function Features() {
  return (
    <section id="funktionen" className="mb-16">
      <h2 className="mb-8 text-center text-2xl font-bold">Alles drin, was ein Lager braucht</h2>
      <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
        {FEATURES.map(({ Icon, heading, text }) => (
          <div key={heading} className="card p-5">
            <span className="mb-3 flex h-9 w-9 items-center justify-center rounded-xl bg-acc/10 text-acc">
              <Icon size={18} />
            </span>
            <h3 className="font-semibold">{heading}</h3>
            <p className="mt-1 text-sm text-mut">{text}</p>
          </div>
        ))}
      </div>
    </section>
  );
}

function DownloadSection() {
  return (
    <section id="download" className="mb-16 text-center">
      <h2 className="text-2xl font-bold">Kistenbote als Programm</h2>
      <p className="mx-auto mt-2 mb-8 max-w-xl text-sm text-mut">
        Läuft direkt im Browser – oder als vollwertiges Desktop-Programm mit eigenem Fenster, offline und ohne
        Browser-Tabs.
      </p>
      <div className="flex flex-wrap justify-center gap-3">
        <a href={INSTALLER_PATH} download className={`btn btn-acc ${BUTTON_LARGE}`}>
          <Download size={16} />
          Windows (.exe, 2 MB)
        </a>
        <a
          href={mailtoPublisher(MACOS_SUBJECT)}
          title="Die macOS-Version erscheint in Kürze – wir benachrichtigen Sie gern."
          className={`btn ${BUTTON_LARGE}`}
        >
          <Download size={16} />
          macOS – in Kürze (benachrichtigen lassen)
        </a>
        <Link href="/dashboard" className={`btn ${BUTTON_LARGE}`}>
          Im Browser starten
          <ArrowRight size={15} />
        </Link>
      </div>
    </section>
  );
}

function Footer() {
  return (
    <footer className="flex flex-wrap gap-4 border-t border-line py-6 text-sm text-mut">
      <Link href="/impressum" className="hover:text-ink">
        Impressum
      </Link>
      <Link href="/datenschutz" className="hover:text-ink">
        Datenschutz
      </Link>
      <a href={mailtoPublisher()} className="hover:text-ink">
        Kontakt
      </a>
    </footer>
  );
}
