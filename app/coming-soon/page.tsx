export default function ComingSoonPage() {
  return (
    <main className="flex min-h-screen items-center justify-center">
      <h1 className="text-2xl font-semibold">Coming soon</h1>
    </main>
  );
}
