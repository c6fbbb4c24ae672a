import { Label as LabelPrimitive } from "radix-ui";
import type { ComponentProps } from "react";
import { cn } from "@/ui/components/cn";

/** A form label; `invalid` turns it to the destructive colour. */
export function Label({
  className,
  invalid,
  ...props
}: ComponentProps<typeof LabelPrimitive.Root> & { invalid?: boolean }) {
  return (
    <LabelPrimitive.Root
      className={cn("text-sm font-medium leading-none", invalid && "text-destructive", className)}
      {...props}
    />
  );
}
