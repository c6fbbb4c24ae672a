"use client";

// Lets automation (browser tests, the desktop program's test harness) show a toast through the page's own
// toast service: `window.uvoToast({ title, description, variant, duration })` returns the toast's id.

import { useEffect } from "react";
import type { ToastProps } from "./reducer";
import { toast } from "./store";

declare global {
  interface Window {
    uvoToast?: (props: ToastProps) => string;
  }
}

export function ToastAutomationHook() {
  useEffect(() => {
    window.uvoToast = (props) => toast(props).id;
    return () => {
      delete window.uvoToast;
    };
  }, []);
  return null;
}
