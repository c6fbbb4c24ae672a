"use client";

// Lets automation show a toast through the page's own toast service in test builds only:
// `window.uvoToast({ title, description, variant, duration })` returns the toast's id. A build gets the hook
// only when NEXT_PUBLIC_AUTOMATION_HOOKS is "on" at build time; shipped builds leave it out.

import { useEffect } from "react";
import type { ToastProps } from "./reducer";
import { toast } from "./store";

declare global {
  interface Window {
    uvoToast?: (props: ToastProps) => string;
  }
}

/** Whether this build carries the automation hooks (read at build time). */
export const AUTOMATION_HOOKS = process.env.NEXT_PUBLIC_AUTOMATION_HOOKS === "on";

export function ToastAutomationHook() {
  useEffect(() => {
    if (!AUTOMATION_HOOKS) return;
    window.uvoToast = (props) => toast(props).id;
    return () => {
      delete window.uvoToast;
    };
  }, []);
  return null;
}
