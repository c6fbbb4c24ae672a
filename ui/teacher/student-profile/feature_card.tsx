"use client";

// "Feature Management": the student's booking and packages switches (missing flags count as on).

import type { FeatureFlags } from "@/data/types";
import { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { Label } from "@/ui/components/label";
import { Switch } from "@/ui/components/switch";

const FEATURES: { flag: keyof FeatureFlags; label: string; description: string }[] = [
  {
    flag: "bookingEnabled",
    label: "Lesson Booking System",
    description: "Allows student to book lessons and see upcoming lessons widget.",
  },
  {
    flag: "packagesEnabled",
    label: "Lesson Packages & Credits",
    description: "Enables package assignment, credit tracking and display for the student.",
  },
];

export function FeatureCard({
  studentName,
  flags,
  disabled,
  onSwitch,
}: {
  studentName: string;
  flags: Required<FeatureFlags>;
  disabled: boolean;
  onSwitch: (flag: keyof FeatureFlags, on: boolean) => void;
}) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Feature Management</CardTitle>
        <CardDescription>{`Enable or disable specific app features for ${studentName}.`}</CardDescription>
      </CardHeader>
      <CardContent className="space-y-4">
        {FEATURES.map((f) => (
          <div key={f.flag} className="flex items-center justify-between gap-4 rounded-md border p-3">
            <div>
              <Label htmlFor={`feature-${f.flag}`}>{f.label}</Label>
              <p className="text-sm text-muted-foreground">{f.description}</p>
            </div>
            <Switch
              id={`feature-${f.flag}`}
              checked={flags[f.flag]}
              disabled={disabled}
              onCheckedChange={(on) => onSwitch(f.flag, on)}
            />
          </div>
        ))}
      </CardContent>
      <CardFooter className="text-xs text-muted-foreground">Changes are saved immediately.</CardFooter>
    </Card>
  );
}
