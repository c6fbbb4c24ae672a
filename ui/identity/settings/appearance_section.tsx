"use client";

// "Appearance": light, dark or system on this device, and the colour theme stored with the account.
import { Check, Monitor, Moon, Sun } from "lucide-react";
import { useEffect, useState } from "react";
import { COLOUR_THEMES, currentColourTheme } from "@/data/accounts/settings_rules";
import { savePreference } from "@/data/accounts/settings_writes";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { cn } from "@/ui/components/cn";
import { toast, useAppearance, type Appearance } from "@/ui/frame";
import { useAuth } from "../session_layer";

const TILES: { value: Appearance; label: string; icon: typeof Sun }[] = [
  { value: "light", label: "Light", icon: Sun },
  { value: "dark", label: "Dark", icon: Moon },
  { value: "system", label: "System", icon: Monitor },
];

export function AppearanceSection() {
  const { user, userProfileData: profile, refreshUserProfileData } = useAuth();
  const { theme, setTheme } = useAppearance();
  const [drawn, setDrawn] = useState(false);
  // eslint-disable-next-line react-hooks/set-state-in-effect -- the stored appearance is known only in the browser
  useEffect(() => setDrawn(true), []);
  const colour = currentColourTheme(profile?.preferences as Record<string, unknown> | undefined);

  const chooseColour = async (name: string) => {
    if (!user) return;
    try {
      await savePreference(user.uid, "theme", name);
      await refreshUserProfileData();
      toast({ title: "Theme Updated", description: "Switched to " + name + " theme." });
    } catch (error) {
      console.error("Error saving theme preference:", error);
      toast({ title: "Error", description: "Could not save theme preference.", variant: "destructive" });
    }
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>Appearance</CardTitle>
        <CardDescription>Customize the look and feel of the app.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-6">
        <div className="space-y-2">
          <p className="font-medium">Theme</p>
          <p className="text-sm text-muted-foreground">Select a light, dark, or system-based theme.</p>
          <div className="grid grid-cols-3 gap-2" role="radiogroup" aria-label="Theme">
            {drawn
              ? TILES.map(({ value, label, icon: Icon }) => (
                  <button
                    key={value}
                    type="button"
                    role="radio"
                    aria-checked={theme === value}
                    onClick={() => setTheme(value)}
                    className={cn(
                      "flex flex-col items-center gap-2 rounded-md border-2 p-3 text-sm hover:bg-accent",
                      theme === value ? "border-primary" : "border-muted",
                    )}
                  >
                    <Icon className="h-5 w-5" aria-hidden />
                    {label}
                  </button>
                ))
              : TILES.map(({ value }) => <div key={value} className="h-[72px] rounded-md bg-muted" aria-hidden />)}
          </div>
        </div>
        <hr className="border-border" />
        <div className="space-y-2">
          <p className="font-medium">Theme Color</p>
          <p className="text-sm text-muted-foreground">Change the application&apos;s primary color.</p>
          <div className="flex gap-3">
            {COLOUR_THEMES.map(({ name, swatch }) => (
              <button
                key={name}
                type="button"
                aria-label={"Select " + name + " theme"}
                aria-pressed={colour === name}
                onClick={() => void chooseColour(name)}
                className={cn(
                  "flex h-10 w-10 items-center justify-center rounded-full border-2",
                  colour === name ? "border-gray-900 dark:border-gray-100" : "border-transparent",
                )}
                style={{ backgroundColor: swatch }}
              >
                {colour === name && <Check className="h-5 w-5 text-white" aria-hidden />}
              </button>
            ))}
          </div>
        </div>
      </CardContent>
    </Card>
  );
}
