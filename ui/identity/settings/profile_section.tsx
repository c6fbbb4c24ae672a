"use client";

// "Profile Settings": the full name and the profile picture, saved with " Save Profile".
import { useEffect, useRef, useState } from "react";
import { avatarFileProblem, avatarLetter } from "@/data/accounts/settings_rules";
import { saveProfileCard } from "@/data/accounts/settings_writes";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { Spinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { useAuth } from "../session_layer";

function text(v: unknown): string {
  return typeof v === "string" ? v : "";
}

export function ProfileSection() {
  const { user, userProfileData: profile, refreshUserProfileData } = useAuth();
  const [fullName, setFullName] = useState("");
  const [email, setEmail] = useState("");
  const [photoURL, setPhotoURL] = useState<string | null>(null);
  const [file, setFile] = useState<File | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const picker = useRef<HTMLInputElement>(null);

  // The values follow the profile in memory (a picked picture stays picked).
  useEffect(() => {
    /* eslint-disable react-hooks/set-state-in-effect -- the form is refilled from the session's profile */
    setFullName(text(profile?.displayName) || user?.displayName || "");
    setEmail(text(profile?.email) || user?.email || "");
    setPhotoURL(text(profile?.photoURL) || user?.photoURL || null);
    /* eslint-enable react-hooks/set-state-in-effect */
  }, [profile, user]);

  useEffect(
    () => () => {
      if (preview) URL.revokeObjectURL(preview);
    },
    [preview],
  );

  const pick = (picked: File | undefined) => {
    if (picker.current) picker.current.value = "";
    if (!picked) return;
    const problem = avatarFileProblem(picked);
    if (problem) {
      toast({ ...problem, variant: "destructive" });
      return;
    }
    setFile(picked);
    setPreview(URL.createObjectURL(picked));
  };

  const save = async () => {
    if (!fullName.trim()) {
      toast({ title: "Validation Error", description: "Full Name cannot be empty.", variant: "destructive" });
      return;
    }
    if (!user) return;
    setSaving(true);
    try {
      const address = await saveProfileCard(user, fullName, file, photoURL);
      setPhotoURL(address);
      setFile(null);
      setPreview(null);
      await refreshUserProfileData();
      toast({ title: "Profile Updated", description: "Your profile has been successfully updated." });
    } catch (error) {
      console.error("Error updating profile:", error);
      const message = error instanceof Error && error.message ? error.message : "Failed to update profile.";
      toast({ title: "Error", description: message, variant: "destructive" });
    } finally {
      setSaving(false);
    }
  };

  const shown = preview ?? photoURL;
  return (
    <Card>
      <CardHeader>
        <CardTitle>Profile Settings</CardTitle>
        <CardDescription>Update your personal information and profile picture.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-6">
        <div className="flex flex-col items-center gap-3 sm:flex-row">
          <div
            className="flex h-24 w-24 items-center justify-center overflow-hidden rounded-full bg-muted text-3xl font-semibold"
            data-testid="settings-avatar"
          >
            {shown ? (
              // eslint-disable-next-line @next/next/no-img-element
              <img src={shown} alt="Profile picture" className="h-full w-full object-cover" />
            ) : (
              avatarLetter(fullName, email)
            )}
          </div>
          <div className="flex flex-col gap-1">
            <Button variant="outline" onClick={() => picker.current?.click()} disabled={saving}>
              Change Picture
            </Button>
            <input
              ref={picker}
              type="file"
              accept="image/*"
              className="hidden"
              data-testid="avatar-picker"
              disabled={saving}
              onChange={(e) => pick(e.target.files?.[0])}
            />
            {file && <p className="text-xs text-muted-foreground">{"Preview of new image: " + file.name}</p>}
          </div>
        </div>
        <div className="space-y-2">
          <Label htmlFor="settings-full-name">Full Name</Label>
          <Input id="settings-full-name" value={fullName} onChange={(e) => setFullName(e.target.value)} />
        </div>
        <div className="space-y-2">
          <Label htmlFor="settings-email">Email Address</Label>
          <Input id="settings-email" value={email} readOnly disabled />
        </div>
      </CardContent>
      <CardFooter>
        <Button onClick={() => void save()} disabled={saving}>
          {saving ? (
            <>
              <Spinner className="h-4 w-4" label="Saving" /> Saving...
            </>
          ) : (
            " Save Profile"
          )}
        </Button>
      </CardFooter>
    </Card>
  );
}
