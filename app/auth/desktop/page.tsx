import { NotYetAvailable } from "@/ui/frame/pages/not_yet_available";

export default function DesktopSignInPage() {
  return (
    <main className="flex min-h-screen items-center justify-center p-4">
      <NotYetAvailable title="Desktop sign-in" />
    </main>
  );
}
