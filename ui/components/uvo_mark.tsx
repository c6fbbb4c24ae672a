import { Music } from "lucide-react";
import { cn } from "./cn";

/** The program's mark. */
export function UvoMark({ className }: { className?: string }) {
  return (
    <span
      className={cn("inline-flex items-center justify-center rounded-md bg-primary text-primary-foreground", className)}
      aria-hidden
    >
      <Music className="h-3/5 w-3/5" />
    </span>
  );
}
