import { describe, expect, it } from "vitest";
import { nextToastId, toastReducer, type ToastAction, type ToastRecord, type ToastState } from "./reducer";

const t = (id: string, open = true, extra: Partial<ToastRecord> = {}): ToastRecord => ({
  id,
  open,
  title: `T${id}`,
  ...extra,
});

describe("toast reducer", () => {
  it.each<{ name: string; state: ToastRecord[]; action: ToastAction; want: ToastRecord[] }>([
    { name: "add to empty", state: [], action: { type: "ADD_TOAST", toast: t("1") }, want: [t("1")] },
    { name: "add replaces (limit 1)", state: [t("1")], action: { type: "ADD_TOAST", toast: t("2") }, want: [t("2")] },
    {
      name: "update merges",
      state: [t("1")],
      action: { type: "UPDATE_TOAST", toast: { id: "1", description: "d", variant: "destructive" } },
      want: [t("1", true, { description: "d", variant: "destructive" })],
    },
    {
      name: "update of an unknown id changes nothing",
      state: [t("1")],
      action: { type: "UPDATE_TOAST", toast: { id: "9", title: "x" } },
      want: [t("1")],
    },
    {
      name: "dismiss one closes it",
      state: [t("1")],
      action: { type: "DISMISS_TOAST", toastId: "1" },
      want: [t("1", false)],
    },
    {
      name: "dismiss another leaves it open",
      state: [t("1")],
      action: { type: "DISMISS_TOAST", toastId: "2" },
      want: [t("1")],
    },
    {
      name: "dismiss without id closes all",
      state: [t("1"), t("2")],
      action: { type: "DISMISS_TOAST" },
      want: [t("1", false), t("2", false)],
    },
    { name: "remove one", state: [t("1", false)], action: { type: "REMOVE_TOAST", toastId: "1" }, want: [] },
    { name: "remove without id empties", state: [t("1"), t("2")], action: { type: "REMOVE_TOAST" }, want: [] },
  ])("$name", ({ state, action, want }) => {
    const before: ToastState = { toasts: state };
    expect(toastReducer(before, action).toasts).toEqual(want);
  });

  it.each([
    { previous: 0, want: 1 },
    { previous: 41, want: 42 },
    { previous: Number.MAX_SAFE_INTEGER - 1, want: 0 },
  ])("id after $previous is $want", ({ previous, want }) => {
    expect(nextToastId(previous)).toBe(want);
  });
});
