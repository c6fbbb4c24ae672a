"use client";

// The view's widgets as the profile's record arranges them; a toggle flips one at once on screen and saves
// the whole record (a failed save is only logged and the screen keeps the new state).

import { useCallback, useEffect, useMemo, useState } from "react";
import { saveWidgetRecord, type WidgetRecordKey } from "@/data/dashboard/dashboard_queries";
import type { DashboardWidgetPreferences } from "@/data/types";
import { arrangeWidgets, preferenceRecord, toggleWidget, type ArrangedWidget, type WidgetDefinition } from "./widgets";

export function useWidgetLayout(
  uid: string | undefined,
  key: WidgetRecordKey,
  definitions: readonly WidgetDefinition[],
  stored: Partial<DashboardWidgetPreferences> | null | undefined,
) {
  const fromProfile = useMemo(() => arrangeWidgets(definitions, stored), [definitions, stored]);
  const [widgets, setWidgets] = useState<ArrangedWidget[]>(fromProfile);
  // A new profile (another user, a refreshed profile) arranges the widgets anew.
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setWidgets(fromProfile);
  }, [fromProfile]);

  const toggle = useCallback(
    (id: string) => {
      setWidgets((current) => {
        const next = toggleWidget(current, id);
        if (uid) {
          saveWidgetRecord(uid, key, preferenceRecord(next)).catch((e: unknown) =>
            console.error("Error saving widget preferences:", e),
          );
        }
        return next;
      });
    },
    [uid, key],
  );
  return { widgets, toggle };
}
