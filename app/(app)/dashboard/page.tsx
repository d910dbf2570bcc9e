export default function DashboardPage() {
  return <main className="p-6">Kistenbote – Lager &amp; Inventur</main>;
}
