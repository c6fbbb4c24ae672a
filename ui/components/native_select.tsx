import type { ComponentProps } from "react";
import { cn } from "./cn";

/** The system's own choice list, styled like the inputs; `placeholder` is shown while nothing is chosen. */
export function NativeSelect({
  className,
  placeholder,
  children,
  ...props
}: ComponentProps<"select"> & { placeholder?: string }) {
  return (
    <select
      className={cn(
        "flex h-10 w-full rounded-md border border-input bg-background px-3 py-2 text-sm ring-offset-background focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50",
        className,
      )}
      {...props}
    >
      {placeholder !== undefined ? (
        <option value="" disabled hidden>
          {placeholder}
        </option>
      ) : null}
      {children}
    </select>
  );
}
