import { LoaderCircle } from "lucide-react";
import { cn } from "./cn";

export function Spinner({ className, label = "Loading" }: { className?: string; label?: string }) {
  return <LoaderCircle role="status" aria-label={label} className={cn("animate-spin text-primary", className)} />;
}

/** A spinner filling the window. */
export function FullScreenSpinner() {
  return (
    <div className="flex min-h-screen items-center justify-center">
      <Spinner className="h-12 w-12" />
    </div>
  );
}

/** A spinner centred in the page's content area, while a screen or its data loads. */
export function PageSpinner({ className = "h-8 w-8" }: { className?: string }) {
  return (
    <div className="flex justify-center py-16">
      <Spinner className={className} />
    </div>
  );
}
