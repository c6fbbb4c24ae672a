// The toast list: newest first, at most one toast (a new toast replaces the one on screen).

import type { ReactNode } from "react";

export const TOAST_LIMIT = 1;
/** How long a dismissed toast stays in the list (closed, animating out) before it is removed. */
export const TOAST_REMOVE_DELAY = 1_000_000;
/** Display time of a toast without its own. */
export const TOAST_DEFAULT_DURATION = 5_000;

export type ToastVariant = "default" | "destructive";

export interface ToastProps {
  title?: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
  variant?: ToastVariant;
  /** Display time in milliseconds; the default is 5,000. */
  duration?: number;
}

export interface ToastRecord extends ToastProps {
  id: string;
  open: boolean;
}

export interface ToastState {
  toasts: ToastRecord[];
}

export type ToastAction =
  | { type: "ADD_TOAST"; toast: ToastRecord }
  | { type: "UPDATE_TOAST"; toast: Partial<ToastRecord> & { id: string } }
  | { type: "DISMISS_TOAST"; toastId?: string }
  | { type: "REMOVE_TOAST"; toastId?: string };

export function toastReducer(state: ToastState, action: ToastAction): ToastState {
  switch (action.type) {
    case "ADD_TOAST":
      return { toasts: [action.toast, ...state.toasts].slice(0, TOAST_LIMIT) };
    case "UPDATE_TOAST":
      return { toasts: state.toasts.map((t) => (t.id === action.toast.id ? { ...t, ...action.toast } : t)) };
    case "DISMISS_TOAST":
      return {
        toasts: state.toasts.map((t) =>
          action.toastId === undefined || t.id === action.toastId ? { ...t, open: false } : t,
        ),
      };
    case "REMOVE_TOAST":
      if (action.toastId === undefined) return { toasts: [] };
      return { toasts: state.toasts.filter((t) => t.id !== action.toastId) };
  }
}

/** Ids: a counter from 1 that wraps at the largest safe integer, as text. */
export function nextToastId(previous: number): number {
  return (previous + 1) % Number.MAX_SAFE_INTEGER;
}
