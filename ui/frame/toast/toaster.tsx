"use client";

// The one place on the page where toasts are drawn. Radix supplies the display timer (paused while the
// pointer is over the viewport or it has focus), swipe to the right, Escape, and F8 to focus the viewport.

import { Toast } from "radix-ui";
import { X } from "lucide-react";
import { cn } from "@/ui/components/cn";
import { TOAST_DEFAULT_DURATION } from "./reducer";
import { useToast } from "./store";
import { ToastAutomationHook } from "./automation_hook";

export function Toaster() {
  const { toasts, dismiss } = useToast();
  return (
    <Toast.Provider duration={TOAST_DEFAULT_DURATION} swipeDirection="right" swipeThreshold={50}>
      <ToastAutomationHook />
      {toasts.map(({ id, title, description, action, variant, open, duration }) => (
        <Toast.Root
          key={id}
          open={open}
          duration={duration}
          onOpenChange={(next) => {
            if (!next) dismiss(id);
          }}
          data-variant={variant ?? "default"}
          className={cn(
            "group pointer-events-auto relative flex w-full items-center justify-between gap-4 overflow-hidden rounded-md border p-6 pr-8 shadow-lg transition-all",
            "data-[swipe=cancel]:translate-x-0 data-[swipe=end]:translate-x-[var(--radix-toast-swipe-end-x)] data-[swipe=move]:translate-x-[var(--radix-toast-swipe-move-x)] data-[swipe=move]:transition-none",
            "data-[state=closed]:opacity-0 data-[state=open]:opacity-100",
            variant === "destructive"
              ? "border-destructive bg-destructive text-destructive-foreground"
              : "border-border bg-background text-foreground",
          )}
        >
          <div className="grid gap-1">
            {title ? <Toast.Title className="text-sm font-semibold">{title}</Toast.Title> : null}
            {description ? <Toast.Description className="text-sm opacity-90">{description}</Toast.Description> : null}
          </div>
          {action}
          <Toast.Close
            aria-label="Close"
            className="absolute right-2 top-2 rounded-md p-1 opacity-70 hover:opacity-100 focus:opacity-100 focus:outline-none focus:ring-2"
          >
            <X className="h-4 w-4" />
          </Toast.Close>
        </Toast.Root>
      ))}
      <Toast.Viewport
        label="Notifications ({hotkey})"
        hotkey={["F8"]}
        className="fixed top-0 z-[100] flex max-h-screen w-full flex-col-reverse p-4 sm:bottom-0 sm:right-0 sm:top-auto sm:flex-col md:max-w-[420px]"
      />
    </Toast.Provider>
  );
}

/** A button inside a toast. */
export const ToastAction = Toast.Action;
