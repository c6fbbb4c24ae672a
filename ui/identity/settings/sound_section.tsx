"use client";

// "Sound": the interface sounds of this device; shown only where sounds can play.
import { Volume2 } from "lucide-react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Switch } from "@/ui/components/switch";
import { useSound } from "@/ui/student/engagement";

export function SoundSection() {
  const sound = useSound();
  if (!sound.available) return null;
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Volume2 className="h-5 w-5" aria-hidden /> Sound
        </CardTitle>
        <CardDescription>Whisper-quiet cues for big moments in the app.</CardDescription>
      </CardHeader>
      <CardContent>
        <div className="flex items-start justify-between gap-4">
          <div>
            <label htmlFor="settings-sounds" className="font-medium">
              Interface sounds
            </label>
            <p className="text-sm text-muted-foreground">
              Subtle sounds when you finish your first-mile setup or submit a lesson request. Distinct from any lesson
              audio — your system volume always wins.
            </p>
          </div>
          <Switch id="settings-sounds" checked={sound.enabled} onCheckedChange={(on) => sound.setEnabled(on)} />
        </div>
      </CardContent>
    </Card>
  );
}
