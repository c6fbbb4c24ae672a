// The server function "earnCoins": credits the caller for one coin event.
import { callable } from "@/data/backend/functions";

export interface EarnCoinsResult {
  success: boolean;
  coinsAwarded: number;
  newBalance: number;
}

/** Asks for the award; resolves when it was made and rejects when the server refused it. */
export async function earnCoins(event: string, subject: string): Promise<EarnCoinsResult> {
  return callable<{ event: string; subject: string }, EarnCoinsResult>("earnCoins")({ event, subject });
}
