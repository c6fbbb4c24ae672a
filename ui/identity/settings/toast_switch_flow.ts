// Saving one toast switch: the field-path write, the profile refresh, and "Preferences Updated" when general
// update toasts were on before this change; on failure the error toast, and the caller puts the switch back.
import { confirmsToastSwitch, toastSwitchOn, type ToastSwitchKey } from "@/data/accounts/settings_rules";

export interface SwitchToast {
  title: string;
  description: string;
  variant?: "destructive";
}

export interface ToastSwitchDeps {
  /** The stored preferences before this change. */
  prefs: Record<string, unknown> | null | undefined;
  save: (key: ToastSwitchKey, value: boolean) => Promise<void>;
  refreshProfile: () => Promise<void>;
  toast: (t: SwitchToast) => void;
}

/** Saves `key` = `value`; resolves true when saved. Never throws. */
export async function saveToastSwitch(key: ToastSwitchKey, value: boolean, deps: ToastSwitchDeps): Promise<boolean> {
  const generalBefore = toastSwitchOn(deps.prefs, "showPageUpdateToasts");
  try {
    await deps.save(key, value);
    await deps.refreshProfile();
  } catch (error) {
    console.error("Error saving " + key + " preference:", error);
    deps.toast({ title: "Error", description: "Could not save your preference.", variant: "destructive" });
    return false;
  }
  if (confirmsToastSwitch(generalBefore))
    deps.toast({ title: "Preferences Updated", description: "Your notification settings have been saved." });
  return true;
}
