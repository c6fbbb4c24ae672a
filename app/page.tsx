import Link from "next/link";

export default function HomePage() {
  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-4">
      <h1 className="text-3xl font-bold">Uvo Studio</h1>
      <Link href="/coming-soon/" id="coming-soon-link">Coming soon</Link>
    </main>
  );
}
