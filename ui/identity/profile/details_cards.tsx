"use client";

// The "Personal Information" and "Musical Preferences" cards, shared by the user's own Profile screen and the
// teacher's Student Profile screen. Both save buttons run the same save of both cards.

import { Loader2, Save } from "lucide-react";
import { useState, type FormEvent } from "react";
import { sameDetails, type DetailsForm } from "@/data/profile/detail_changes";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { Textarea } from "@/ui/components/textarea";
import { BirthdayPicker } from "./birthday_picker";

/**
 * The form values of the two cards. They take the stored values when the stored details change (not on every
 * new copy of the profile), so unsaved typing survives changes to other parts of the profile.
 */
export function useDetailsForm(stored: DetailsForm): [DetailsForm, (f: DetailsForm) => void] {
  const [form, setForm] = useState(stored);
  const [seen, setSeen] = useState(stored);
  if (!sameDetails(seen, stored)) {
    setSeen(stored);
    setForm(stored);
  }
  return [form, setForm];
}

export interface DetailsCardsText {
  personalDescription: string;
  tastesDescription: string;
}

export function DetailsCards({
  form,
  onChange,
  saving,
  disabled,
  onSave,
  text,
}: {
  form: DetailsForm;
  onChange: (f: DetailsForm) => void;
  saving: boolean;
  disabled?: boolean;
  onSave: () => void;
  text: DetailsCardsText;
}) {
  const off = saving || !!disabled;
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!off) onSave();
  };
  const set = <K extends keyof DetailsForm>(key: K, value: DetailsForm[K]) => onChange({ ...form, [key]: value });
  const saveButton = (label: string) => (
    <Button type="submit" disabled={off}>
      {saving ? (
        <>
          <Loader2 className="animate-spin" aria-hidden /> Saving...
        </>
      ) : (
        <>
          <Save aria-hidden /> {label}
        </>
      )}
    </Button>
  );
  return (
    <>
      <Card>
        <form onSubmit={submit}>
          <CardHeader>
            <CardTitle>Personal Information</CardTitle>
            <CardDescription>{text.personalDescription}</CardDescription>
          </CardHeader>
          <CardContent className="space-y-4">
            <div className="grid gap-4 sm:grid-cols-2">
              <div className="space-y-2">
                <Label htmlFor="details-first-name">First Name</Label>
                <Input
                  id="details-first-name"
                  value={form.firstName}
                  disabled={off}
                  onChange={(e) => set("firstName", e.target.value)}
                />
              </div>
              <div className="space-y-2">
                <Label htmlFor="details-last-name">Last Name</Label>
                <Input
                  id="details-last-name"
                  value={form.lastName}
                  disabled={off}
                  onChange={(e) => set("lastName", e.target.value)}
                />
              </div>
            </div>
            <div className="space-y-2">
              <Label htmlFor="details-birthday">Birthday</Label>
              <BirthdayPicker
                id="details-birthday"
                value={form.birthday}
                disabled={off}
                onChange={(d) => set("birthday", d)}
              />
            </div>
          </CardContent>
          <CardFooter>{saveButton("Save Personal Info")}</CardFooter>
        </form>
      </Card>
      <Card>
        <form onSubmit={submit}>
          <CardHeader>
            <CardTitle>Musical Preferences</CardTitle>
            <CardDescription>{text.tastesDescription}</CardDescription>
          </CardHeader>
          <CardContent className="space-y-4">
            <div className="space-y-2">
              <Label htmlFor="details-artists">Favourite Artists/Bands (comma-separated)</Label>
              <Textarea
                id="details-artists"
                rows={3}
                placeholder="e.g., The Beatles, Stevie Wonder, Taylor Swift"
                value={form.favouriteArtists}
                disabled={off}
                onChange={(e) => set("favouriteArtists", e.target.value)}
              />
            </div>
            <div className="space-y-2">
              <Label htmlFor="details-songs">Favourite Songs (comma-separated)</Label>
              <Textarea
                id="details-songs"
                rows={3}
                placeholder="e.g., Bohemian Rhapsody, Superstition, All Too Well"
                value={form.favouriteSongs}
                disabled={off}
                onChange={(e) => set("favouriteSongs", e.target.value)}
              />
            </div>
            <div className="space-y-2">
              <Label htmlFor="details-colour">Favourite Colour</Label>
              <Input
                id="details-colour"
                placeholder="e.g., Blue"
                value={form.favouriteColour}
                disabled={off}
                onChange={(e) => set("favouriteColour", e.target.value)}
              />
            </div>
          </CardContent>
          <CardFooter>{saveButton("Save Preferences")}</CardFooter>
        </form>
      </Card>
    </>
  );
}
