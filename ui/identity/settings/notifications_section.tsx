"use client";

// "Notifications": which toasts the user receives, saved at once.
import { Bell } from "lucide-react";
import { useEffect, useState } from "react";
import { toastSwitchOn, type ToastSwitchKey } from "@/data/accounts/settings_rules";
import { savePreference } from "@/data/accounts/settings_writes";
import { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { Switch } from "@/ui/components/switch";
import { toast } from "@/ui/frame";
import { useAuth } from "../session_layer";
import { saveToastSwitch } from "./toast_switch_flow";

const ROWS: { key: ToastSwitchKey; title: string; description: string }[] = [
  {
    key: "showPageUpdateToasts",
    title: "General Update Toasts",
    description: "Receive notifications for actions like saving your profile or adding a song.",
  },
  { key: "showUvoCoinToasts", title: "Uvo Coin Toasts", description: "Receive notifications when you earn Uvo Coins." },
];

export function NotificationsSection() {
  const { user, userProfileData: profile, refreshUserProfileData } = useAuth();
  const prefs = profile?.preferences as Record<string, unknown> | undefined;
  const [values, setValues] = useState(() => ({
    showPageUpdateToasts: toastSwitchOn(prefs, "showPageUpdateToasts"),
    showUvoCoinToasts: toastSwitchOn(prefs, "showUvoCoinToasts"),
  }));
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- refilled from the session's profile
    setValues({
      showPageUpdateToasts: toastSwitchOn(prefs, "showPageUpdateToasts"),
      showUvoCoinToasts: toastSwitchOn(prefs, "showUvoCoinToasts"),
    });
  }, [prefs]);

  const change = async (key: ToastSwitchKey, value: boolean) => {
    if (!user) return;
    const before = values[key];
    setValues((v) => ({ ...v, [key]: value }));
    setSaving(true);
    const ok = await saveToastSwitch(key, value, {
      prefs,
      save: (k, v) => savePreference(user.uid, k, v),
      refreshProfile: refreshUserProfileData,
      toast,
    });
    if (!ok) setValues((v) => ({ ...v, [key]: before }));
    setSaving(false);
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Bell className="h-5 w-5" aria-hidden /> Notifications
        </CardTitle>
        <CardDescription>Control which toast notifications you receive.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-4">
        {ROWS.map(({ key, title, description }) => (
          <div key={key} className="flex items-start justify-between gap-4">
            <div>
              <label htmlFor={"settings-" + key} className="font-medium">
                {title}
              </label>
              <p className="text-sm text-muted-foreground">{description}</p>
            </div>
            <Switch
              id={"settings-" + key}
              aria-label={title}
              checked={values[key]}
              disabled={saving}
              onCheckedChange={(on) => void change(key, on)}
            />
          </div>
        ))}
      </CardContent>
      <CardFooter>
        <p className="text-xs text-muted-foreground">Changes are saved automatically.</p>
      </CardFooter>
    </Card>
  );
}
