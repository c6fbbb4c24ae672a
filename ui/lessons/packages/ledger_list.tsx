"use client";

// One ledger (lesson credits or Uvo Coins) as a bounded scrolling list, newest first.

import { format } from "date-fns";
import { coinChange, creditChange, newestFirst } from "@/data/credits/credit_history";
import type { CoinEntry, CreditEntry } from "@/data/types";

type Entry = (CreditEntry | CoinEntry) & { actorName?: string };

export function LedgerList({
  entries,
  kind,
  empty,
}: {
  entries: readonly Entry[] | null | undefined;
  kind: "credit" | "coin";
  empty: string;
}) {
  const list = newestFirst(entries);
  if (list.length === 0) return <p className="py-4 text-center text-sm text-muted-foreground">{empty}</p>;
  return (
    <ul className="max-h-72 space-y-2 overflow-y-auto pr-2" data-testid={`${kind}-ledger`}>
      {list.map((e, i) => {
        const change = kind === "credit" ? creditChange(e) : coinChange(e);
        const when = e.date && typeof e.date.toDate === "function" ? format(e.date.toDate(), "MMM d, yyyy, p") : "";
        return (
          <li key={`${e.id}-${i}`} className="rounded-md border p-2 text-sm">
            <p>
              <strong>{when}:</strong> {e.description}
            </p>
            <p className={change.tone === "gain" ? "text-green-600" : "text-red-600"} data-tone={change.tone}>
              {change.text}
            </p>
            {kind === "credit" && e.actorName ? (
              <p className="text-xs text-muted-foreground">By: {e.actorName}</p>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}
