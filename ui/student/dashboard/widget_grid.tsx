"use client";

// The visible widgets of a view in their order, each in its span of the grid.

import type { ReactNode } from "react";
import { cn } from "@/ui/components/cn";
import type { ArrangedWidget } from "./widgets";

const SPAN: Record<number, string> = { 1: "", 2: "md:col-span-2", 3: "lg:col-span-3" };

export function WidgetGrid({
  widgets,
  render,
  columns,
}: {
  widgets: readonly ArrangedWidget[];
  render: (id: string) => ReactNode;
  columns: "teacher" | "student";
}) {
  return (
    <div className={cn("grid grid-cols-1 gap-6", columns === "teacher" ? "lg:grid-cols-3" : "md:grid-cols-2")}>
      {widgets
        .filter((w) => w.visible)
        .map((w) => {
          const content = render(w.id);
          return content ? (
            <div key={w.id} className={SPAN[w.span]}>
              {content}
            </div>
          ) : null;
        })}
    </div>
  );
}
