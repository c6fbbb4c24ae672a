// The page-wide toast service: `toast` from anywhere, `useToast` in components. One list per page.

import { useSyncExternalStore } from "react";
import {
  TOAST_REMOVE_DELAY,
  nextToastId,
  toastReducer,
  type ToastAction,
  type ToastProps,
  type ToastRecord,
  type ToastState,
} from "./reducer";

let counter = 0;
let memoryState: ToastState = { toasts: [] };
const listeners = new Set<(state: ToastState) => void>();
const removalTimers = new Map<string, ReturnType<typeof setTimeout>>();

function scheduleRemoval(id: string): void {
  if (removalTimers.has(id)) return;
  removalTimers.set(
    id,
    setTimeout(() => {
      removalTimers.delete(id);
      dispatch({ type: "REMOVE_TOAST", toastId: id });
    }, TOAST_REMOVE_DELAY),
  );
}

export function dispatch(action: ToastAction): void {
  if (action.type === "DISMISS_TOAST") {
    const ids = action.toastId === undefined ? memoryState.toasts.map((t) => t.id) : [action.toastId];
    for (const id of ids) if (memoryState.toasts.some((t) => t.id === id)) scheduleRemoval(id);
  }
  memoryState = toastReducer(memoryState, action);
  for (const listener of listeners) listener(memoryState);
}

export interface ToastHandle {
  id: string;
  dismiss: () => void;
  update: (props: Partial<ToastProps>) => void;
}

/** Shows a toast (replacing the one on screen) and returns its id with `dismiss` and `update`. */
export function toast(props: ToastProps): ToastHandle {
  counter = nextToastId(counter);
  const id = counter.toString();
  const update = (next: Partial<ToastProps>) => dispatch({ type: "UPDATE_TOAST", toast: { ...next, id } });
  const dismiss = () => dispatch({ type: "DISMISS_TOAST", toastId: id });
  const record: ToastRecord = { ...props, id, open: true };
  dispatch({ type: "ADD_TOAST", toast: record });
  return { id, dismiss, update };
}

/** Closes the toast `toastId`, or every toast when no id is given. */
export function dismissToast(toastId?: string): void {
  dispatch({ type: "DISMISS_TOAST", toastId });
}

export function getToastState(): ToastState {
  return memoryState;
}

const SERVER_STATE: ToastState = { toasts: [] };
function getServerToastState(): ToastState {
  return SERVER_STATE;
}

export function subscribeToasts(listener: (state: ToastState) => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** The current toast list with `toast` and `dismiss`. */
export function useToast() {
  const state = useSyncExternalStore(subscribeToasts, getToastState, getServerToastState);
  return { ...state, toast, dismiss: dismissToast };
}

/** Tests only: forget every toast and timer. */
export function resetToastsForTests(): void {
  for (const timer of removalTimers.values()) clearTimeout(timer);
  removalTimers.clear();
  memoryState = { toasts: [] };
  counter = 0;
}

/** Tests only: continue ids from `value`. */
export function setToastCounterForTests(value: number): void {
  counter = value;
}
