export default function StartPage() {
  return <main className="p-6">Kistenbote</main>;
}
