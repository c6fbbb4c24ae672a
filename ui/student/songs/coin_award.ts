// Asking the server for a song's coins: the coin toast shows only once the award has been made, and a
// refused or failed award is logged and otherwise ignored.

import { COIN_TOAST_DESCRIPTION, COIN_TOAST_TITLE, type SongCoinEvent } from "./coin_events";

export interface CoinAwardDeps {
  earn: (event: string, subject: string) => Promise<unknown>;
  showToast: (t: { title: string; description: string }) => void;
  refreshProfile: () => Promise<void>;
  coinToasts: boolean;
}

/** True when the coins were awarded. */
export async function awardSongCoins(event: SongCoinEvent, subject: string, deps: CoinAwardDeps): Promise<boolean> {
  try {
    await deps.earn(event, subject);
  } catch (error) {
    console.error(`Failed to award coins for '${event}':`, error);
    return false;
  }
  if (deps.coinToasts) deps.showToast({ title: COIN_TOAST_TITLE, description: COIN_TOAST_DESCRIPTION[event] });
  try {
    await deps.refreshProfile();
  } catch (error) {
    console.error("Error refreshing the profile after a coin award:", error);
  }
  return true;
}
