import { statusStyle } from "@/data/feedback/display";
import { Badge } from "@/ui/components/badge";
import { cn } from "@/ui/components/cn";

export function StatusBadge({ status }: { status: string }) {
  return <Badge className={cn("border-transparent", statusStyle(status))}>{status}</Badge>;
}
