"use client";

// "Top Charts" (students only): whether the student appears on the studio leaderboard; off until switched on.
import { Trophy } from "lucide-react";
import { useEffect, useState } from "react";
import { savePreference } from "@/data/accounts/settings_writes";
import { readPreference } from "@/data/defaults";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Switch } from "@/ui/components/switch";
import { toast } from "@/ui/frame";
import { useAuth } from "../session_layer";

export function LeaderboardSection() {
  const { user, userProfileData: profile, refreshUserProfileData } = useAuth();
  const stored = profile?.preferences?.showOnLeaderboard === true;
  const [on, setOn] = useState(stored);
  const [saving, setSaving] = useState(false);
  // eslint-disable-next-line react-hooks/set-state-in-effect -- refilled from the session's profile
  useEffect(() => setOn(stored), [stored]);
  if (profile?.role !== "student") return null;

  const change = async (value: boolean) => {
    if (!user) return;
    const pageToasts = readPreference(profile?.preferences, "showPageUpdateToasts");
    setOn(value);
    setSaving(true);
    try {
      await savePreference(user.uid, "showOnLeaderboard", value);
      await refreshUserProfileData();
      if (pageToasts)
        toast({
          title: "Preferences Updated",
          description: value
            ? "You now appear on your studio's Top Charts."
            : "You no longer appear on the Top Charts.",
        });
    } catch (error) {
      console.error("Error saving showOnLeaderboard preference:", error);
      toast({ title: "Error", description: "Could not save your preference.", variant: "destructive" });
      setOn(!value);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Trophy className="h-5 w-5" aria-hidden /> Top Charts
        </CardTitle>
        <CardDescription>Choose whether your studio can see you on the leaderboard.</CardDescription>
      </CardHeader>
      <CardContent>
        <div className="flex items-start justify-between gap-4">
          <div>
            <label htmlFor="settings-showOnLeaderboard" className="font-medium">
              Show me on the Top Charts
            </label>
            <p className="text-sm text-muted-foreground">
              Your first name and Uvo Coins appear on your teacher&apos;s studio leaderboard.
            </p>
          </div>
          <Switch
            id="settings-showOnLeaderboard"
            aria-label="Show me on the Top Charts"
            checked={on}
            disabled={saving}
            onCheckedChange={(v) => void change(v)}
          />
        </div>
      </CardContent>
    </Card>
  );
}
