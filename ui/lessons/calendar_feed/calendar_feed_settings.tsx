"use client";

// The Settings screen's section for lessons outside the app: the private calendar feed (on/off, its
// address with copy and reset) and the choice of e-mail reminders before confirmed lessons.

import { CalendarDays, Copy, RotateCcw } from "lucide-react";
import { useEffect, useId, useRef, useState } from "react";
import {
  getCalendarSettings,
  updateCalendarSettings,
  deviceTimeZone,
  type CalendarSettings,
  type CalendarSettingsChange,
  type ReminderChoice,
} from "@/data/calendar/calendar_settings";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/components/dialog";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { NativeSelect } from "@/ui/components/native_select";
import { Spinner } from "@/ui/components/spinner";
import { Switch } from "@/ui/components/switch";
import { toast } from "@/ui/frame";
import { useAuth } from "@/ui/identity";

export const REMINDER_LABELS: Record<ReminderChoice, string> = {
  off: "Off",
  "2h": "2 hours before",
  "24h": "24 hours before",
};

type Saving = null | "feed" | "reset" | "reminder";

export function CalendarFeedSettings() {
  const { user, userProfileData } = useAuth();
  const pageToasts = userProfileData?.preferences?.showPageUpdateToasts !== false;
  const [settings, setSettings] = useState<CalendarSettings | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [saving, setSaving] = useState<Saving>(null);
  const [confirmReset, setConfirmReset] = useState(false);
  const addressRef = useRef<HTMLInputElement>(null);
  const ids = { feed: useId(), address: useId(), reminder: useId() };
  const uid = user?.uid;

  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (!uid) return;
    let live = true;
    getCalendarSettings()
      .then((loaded) => {
        if (!live) return;
        setSettings(loaded);
        // Lesson times are read in this device's zone; keep the server's copy current.
        const zone = deviceTimeZone();
        if (zone && loaded.timeZone !== zone) void updateCalendarSettings({ timeZone: zone }).catch(() => undefined);
      })
      .catch((error: unknown) => {
        console.error("Error loading calendar settings:", error);
        if (live) setLoadFailed(true);
      });
    return () => {
      live = false;
    };
  }, [uid, attempt]);

  const retry = () => {
    setLoadFailed(false);
    setAttempt((n) => n + 1);
  };

  const save = async (
    kind: Exclude<Saving, null>,
    change: CalendarSettingsChange,
    done: (s: CalendarSettings) => void,
  ) => {
    setSaving(kind);
    try {
      const next = await updateCalendarSettings(change);
      setSettings(next);
      done(next);
    } catch (error) {
      console.error("Error updating calendar settings:", error);
      const description =
        kind === "reminder" ? "Could not save your reminder choice." : "Could not update your calendar feed.";
      toast({ title: "Error", description, variant: "destructive" });
    } finally {
      setSaving(null);
    }
  };

  const toggleFeed = (on: boolean) =>
    save("feed", { feedEnabled: on }, () => {
      if (!pageToasts) return;
      toast(
        on
          ? { title: "Calendar Feed On", description: "Subscribe to the address below in your calendar app." }
          : { title: "Calendar Feed Off", description: "The subscription address no longer works." },
      );
    });

  const resetAddress = () =>
    save("reset", { resetFeed: true }, () => {
      setConfirmReset(false);
      toast({
        title: "Address Reset",
        description: "The old address no longer works. Subscribe again with the new one.",
      });
    });

  const chooseReminder = (choice: ReminderChoice) =>
    save("reminder", { reminder: choice }, () => {
      if (pageToasts) {
        toast({
          title: "Reminders Updated",
          description:
            choice === "off" ? "You will get no lesson reminders." : `Lesson reminders: ${REMINDER_LABELS[choice]}.`,
        });
      }
    });

  const copyAddress = async () => {
    if (!settings?.feedUrl) return;
    try {
      await navigator.clipboard.writeText(settings.feedUrl);
      toast({ title: "Address Copied", description: "Paste it into your calendar app to subscribe." });
    } catch (error) {
      console.error("Error copying the calendar address:", error);
      addressRef.current?.select();
      toast({ title: "Copy Failed", description: "Select the address and copy it by hand.", variant: "destructive" });
    }
  };

  return (
    <Card data-testid="calendar-feed-settings">
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-xl">
          <CalendarDays className="h-5 w-5" aria-hidden /> Calendar &amp; Reminders
        </CardTitle>
        <CardDescription>
          Your lessons in the calendar you already use, and an e-mail before each lesson.
        </CardDescription>
      </CardHeader>
      <CardContent className="space-y-6">
        {loadFailed ? (
          <div className="flex items-center justify-between gap-4 text-sm text-destructive" role="alert">
            <span>Could not load your calendar settings.</span>
            <Button variant="outline" size="sm" onClick={retry}>
              Try again
            </Button>
          </div>
        ) : !settings ? (
          <Spinner label="Loading calendar settings" />
        ) : (
          <>
            <div className="flex items-start justify-between gap-4">
              <div className="space-y-1">
                <Label htmlFor={ids.feed}>Calendar feed</Label>
                <p className="text-sm text-muted-foreground">
                  A private address your calendar app can subscribe to. It shows your lessons and requests.
                </p>
              </div>
              <Switch
                id={ids.feed}
                checked={settings.feedEnabled}
                disabled={saving !== null}
                onCheckedChange={(on) => void toggleFeed(on)}
              />
            </div>
            {settings.feedEnabled && settings.feedUrl ? (
              <div className="space-y-2">
                <Label htmlFor={ids.address}>Subscription address</Label>
                <div className="flex flex-col gap-2 sm:flex-row">
                  <Input
                    id={ids.address}
                    ref={addressRef}
                    readOnly
                    value={settings.feedUrl}
                    className="font-mono text-xs"
                    onFocus={(e) => e.currentTarget.select()}
                  />
                  <Button variant="outline" onClick={() => void copyAddress()}>
                    <Copy aria-hidden /> Copy
                  </Button>
                  <Button variant="outline" disabled={saving !== null} onClick={() => setConfirmReset(true)}>
                    <RotateCcw aria-hidden /> Reset address
                  </Button>
                </div>
                <p className="text-xs text-muted-foreground">
                  Anyone with this address can see your lesson times and who they are with. Keep it private; reset it if
                  it was shared by mistake.
                </p>
              </div>
            ) : null}
            <div className="space-y-2">
              <Label htmlFor={ids.reminder}>Lesson reminders</Label>
              <NativeSelect
                id={ids.reminder}
                className="sm:w-64"
                value={settings.reminder}
                disabled={saving !== null}
                onChange={(e) => void chooseReminder(e.target.value as ReminderChoice)}
              >
                {(Object.keys(REMINDER_LABELS) as ReminderChoice[]).map((choice) => (
                  <option key={choice} value={choice}>
                    {REMINDER_LABELS[choice]}
                  </option>
                ))}
              </NativeSelect>
              <p className="text-sm text-muted-foreground">
                An e-mail to your account&apos;s address before each confirmed lesson.
              </p>
            </div>
          </>
        )}
      </CardContent>
      <Dialog open={confirmReset} onOpenChange={(open) => saving === null && setConfirmReset(open)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Reset the calendar address?</DialogTitle>
            <DialogDescription>
              Calendars subscribed to the current address stop receiving your lessons. Subscribe again with the new
              address afterwards.
            </DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <DialogClose asChild>
              <Button variant="outline" disabled={saving !== null}>
                Cancel
              </Button>
            </DialogClose>
            <Button disabled={saving !== null} onClick={() => void resetAddress()}>
              {saving === "reset" ? "Resetting..." : "Reset address"}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </Card>
  );
}
