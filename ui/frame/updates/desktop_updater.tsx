"use client";

// The desktop update banner: looks for a newer build on the check schedule, offers it at the bottom right
// of the window, shows the download and restarts into it. Renders nothing outside the desktop shell.

import { Download, LoaderCircle, X } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { Button } from "@/ui/components/button";
import { isDesktopShell } from "../platform";
import {
  type BannerState,
  type DismissedOffer,
  dismissBanner,
  downloadPercent,
  offerUpdate,
  startCheckSchedule,
} from "./update_schedule";
import type { Update } from "./update_flow";

const loadUpdateFlow = () => import("./update_flow");

function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export function DesktopUpdater() {
  const [state, setState] = useState<BannerState<Update>>({ kind: "idle" });
  const dismissed = useRef<DismissedOffer | null>(null);
  const installing = useRef(false);
  const lastCheckStartedAt = useRef<number | null>(null);
  const mounted = useRef(false);

  const runCheck = useCallback(async () => {
    if (installing.current) return;
    lastCheckStartedAt.current = Date.now();
    try {
      const { checkForUpdate } = await loadUpdateFlow();
      const update = await checkForUpdate();
      if (!update || !mounted.current) return;
      setState((current) => offerUpdate(current, update, dismissed.current, Date.now()));
    } catch (error) {
      console.error("update check failed", error);
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    if (!isDesktopShell())
      return () => {
        mounted.current = false;
      };
    const stop = startCheckSchedule({
      check: () => void runCheck(),
      lastCheckStartedAt: () => lastCheckStartedAt.current,
      focusSource: window,
    });
    return () => {
      mounted.current = false;
      stop();
    };
  }, [runCheck]);

  const dismiss = () => {
    setState((current) => {
      const next = dismissBanner(current, dismissed.current, Date.now());
      dismissed.current = next.dismissed;
      return next.state;
    });
  };

  const install = async (update: Update) => {
    installing.current = true;
    setState({ kind: "downloading", pct: null });
    try {
      const { installAndRelaunch } = await loadUpdateFlow();
      await installAndRelaunch(update, (downloaded, total) => {
        if (mounted.current) setState({ kind: "downloading", pct: downloadPercent(downloaded, total) });
      });
    } catch (error) {
      installing.current = false;
      if (mounted.current) setState({ kind: "error", message: errorText(error) });
    }
  };

  if (state.kind === "idle") return null;
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="desktop-updater"
      className="fixed bottom-4 right-4 z-50 w-80 rounded-lg border bg-card p-4 text-card-foreground shadow-lg"
    >
      {state.kind === "available" && (
        <>
          <button
            type="button"
            title="Dismiss"
            aria-label="Dismiss"
            onClick={dismiss}
            className="absolute right-2 top-2 rounded-sm p-1 text-muted-foreground hover:text-foreground"
          >
            <X className="h-4 w-4" />
          </button>
          <div className="flex gap-3 pr-6">
            <Download className="mt-0.5 h-5 w-5 shrink-0 text-primary" aria-hidden="true" />
            <div className="space-y-1">
              <p className="text-sm font-semibold">Update available</p>
              <p className="text-sm text-muted-foreground">
                {`Uvo Studio ${state.update.version} is ready to install.${state.update.body ? ` ${state.update.body}` : ""}`}
              </p>
            </div>
          </div>
          <div className="mt-3 flex justify-end gap-2">
            <Button variant="outline" size="sm" onClick={dismiss}>
              Later
            </Button>
            <Button size="sm" onClick={() => void install(state.update)}>
              Update &amp; restart
            </Button>
          </div>
        </>
      )}
      {state.kind === "downloading" && (
        <div className="flex gap-3">
          <LoaderCircle className="mt-0.5 h-5 w-5 shrink-0 animate-spin text-primary" aria-hidden="true" />
          <div className="space-y-1">
            <p className="text-sm font-semibold">Updating…</p>
            <p className="text-sm text-muted-foreground">
              {`${state.pct === null ? "Downloading…" : `Downloading ${state.pct}%`} — Uvo Studio will restart automatically.`}
            </p>
          </div>
        </div>
      )}
      {state.kind === "error" && (
        <>
          <div className="space-y-1">
            <p className="text-sm font-semibold">Update failed</p>
            <p className="break-words text-sm text-muted-foreground">{state.message}</p>
          </div>
          <div className="mt-3 flex justify-end">
            <Button variant="outline" size="sm" onClick={dismiss}>
              Dismiss
            </Button>
          </div>
        </>
      )}
    </div>
  );
}
