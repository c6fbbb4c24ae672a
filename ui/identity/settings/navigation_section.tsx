"use client";

// "Navigation": each movable sidebar entry in the main list or under "More", saved at once.
import { useEffect, useMemo, useState } from "react";
import { storedNavLayout, workingNavMap } from "@/data/accounts/settings_rules";
import { savePreference } from "@/data/accounts/settings_writes";
import { settings } from "@/data/config";
import type { NavPlacement } from "@/data/types";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Spinner } from "@/ui/components/spinner";
import { Switch } from "@/ui/components/switch";
import { toast } from "@/ui/frame";
import { useAuth } from "../session_layer";
import { navigationCardRows } from "./nav_rows";

export function NavigationSection() {
  const { user, userProfileData: profile, refreshUserProfileData } = useAuth();
  const rows = useMemo(() => navigationCardRows(settings.websiteUrl), []);
  const routes = useMemo(() => rows.map((r) => r.href), [rows]);
  const stored = profile?.preferences?.navLayout;
  const [layout, setLayout] = useState<Record<string, NavPlacement>>(() => workingNavMap(routes, stored));
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- refilled from the session's profile
    setLayout(workingNavMap(routes, stored));
  }, [routes, stored]);

  const move = async (href: string, toMore: boolean) => {
    if (!user) return;
    const next = { ...layout, [href]: toMore ? ("more" as const) : ("main" as const) };
    setLayout(next);
    setSaving(true);
    try {
      await savePreference(user.uid, "navLayout", next);
      await refreshUserProfileData();
    } catch (error) {
      console.error("Error saving navigation layout:", error);
      toast({ title: "Error", description: "Could not save navigation layout.", variant: "destructive" });
      setLayout(storedNavLayout(stored));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>Navigation</CardTitle>
        <CardDescription>Customize your sidebar navigation. Changes are saved automatically.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-1">
        {saving && (
          <p className="flex items-center gap-2 text-sm text-muted-foreground">
            <Spinner className="h-4 w-4" label="Saving" /> Saving layout...
          </p>
        )}
        {rows.map(({ href, label, icon: Icon }) => {
          const id = "nav-more-" + href.replace(/\W+/g, "-");
          return (
            <div
              key={href}
              className="flex items-center justify-between gap-3 rounded-md py-2"
              data-testid={"nav-row-" + href}
            >
              <span className="flex items-center gap-3">
                <Icon className="h-4 w-4 text-muted-foreground" aria-hidden />
                {label}
              </span>
              <span className="flex items-center gap-2">
                <label htmlFor={id} className="text-xs text-muted-foreground">
                  Show in &quot;More&quot;
                </label>
                <Switch
                  id={id}
                  aria-label={label + ': Show in "More"'}
                  checked={layout[href] === "more"}
                  disabled={saving}
                  onCheckedChange={(on) => void move(href, on)}
                />
              </span>
            </div>
          );
        })}
      </CardContent>
    </Card>
  );
}
