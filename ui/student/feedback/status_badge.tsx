import { statusStyle } from "@/data/feedback/display";
import { cn } from "@/ui/components/cn";

export function StatusBadge({ status }: { status: string }) {
  return (
    <span className={cn("inline-flex items-center rounded-full px-2.5 py-0.5 text-xs font-semibold", statusStyle(status))}>
      {status}
    </span>
  );
}
