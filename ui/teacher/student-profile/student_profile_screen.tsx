"use client";

// The teacher's Student Profile screen (`/teacher/student-profile?id=`): one student's feature switches,
// package and credits, goals, personal details and musical tastes, held live. The server lets only the
// student's linked teacher read or change them; anyone else gets the load error.

import { AlertTriangle } from "lucide-react";
import { useRouter, useSearchParams } from "next/navigation";
import { useEffect, useMemo, useState } from "react";
import type { DocumentData } from "@/backend/sdk/firestore";
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { actorNameOf } from "@/data/credits/credit_history";
import { collectDetailChanges, detailsFormOf } from "@/data/profile/detail_changes";
import { goalsOf } from "@/data/profile/goals";
import { setFeatureFlag, updateProfileDetails } from "@/data/profile/profile_writes";
import { watchProfile } from "@/data/profile/profile_watch";
import type { FeatureFlags, Goal, UserPreferences } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/components/dialog";
import { PageSpinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { useAuth } from "@/ui/identity";
import { DetailsCards, GoalDialog, GoalsCard, useDetailsForm } from "@/ui/identity/profile";
import { PackageCreditsCard } from "@/ui/lessons/packages";
import { QuickActions } from "../quick_actions";
import { FeatureCard } from "./feature_card";
import { deleteStudentGoal, saveStudentGoal, toggleStudentGoal, type StudentGoalContext } from "./student_goal_flows";

type Loaded = { uid: string; data: DocumentData | null; error: string | null };

function Alert({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <div role="alert" className="rounded-md border border-destructive p-4 text-destructive">
      <p className="flex items-center gap-2 font-semibold">
        <AlertTriangle aria-hidden className="h-4 w-4" /> {title}
      </p>
      <div className="mt-1 text-sm">{children}</div>
    </div>
  );
}

export function StudentProfileScreen() {
  const { user, userProfileData, loading, unlinkStudentByTeacher } = useAuth();
  const router = useRouter();
  const studentUid = useSearchParams().get("id") || null;
  const profileKnown = !loading && (!user || userProfileData !== null);
  const isTeacher = !!user && userProfileData?.role === "teacher";
  const denied = profileKnown && !!user && !isTeacher;

  useEffect(() => {
    if (!profileKnown) return;
    if (!user) router.replace("/auth/login");
    else if (!isTeacher) {
      console.warn("Student profile: the signed-in user is not a teacher.");
      toast({
        title: "Access Denied",
        description: "You must be a teacher to view this page.",
        variant: "destructive",
      });
      router.replace("/dashboard");
    }
  }, [profileKnown, user, isTeacher, router]);

  const [loaded, setLoaded] = useState<Loaded | null>(null);
  useEffect(() => {
    if (!isTeacher || !studentUid) return;
    return watchProfile(
      studentUid,
      (data) =>
        setLoaded({ uid: studentUid, data, error: data ? null : `Student profile not found for ID: ${studentUid}.` }),
      (error) => {
        console.error("Error loading student profile:", error);
        setLoaded({ uid: studentUid, data: null, error: "Failed to load student profile data." });
      },
    );
  }, [isTeacher, studentUid]);

  const current = loaded && loaded.uid === studentUid ? loaded : null;
  const stored = current?.data ?? null;
  const storedForm = useMemo(() => detailsFormOf(stored), [stored]);
  const [form, setForm] = useDetailsForm(storedForm);
  const [saving, setSaving] = useState(false);
  const [cardBusy, setCardBusy] = useState(false);
  const [switching, setSwitching] = useState(false);
  const [goalWriting, setGoalWriting] = useState(false);
  const [goalSaving, setGoalSaving] = useState(false);
  const [goalDialog, setGoalDialog] = useState<{ editing: Goal | null } | null>(null);
  const [unlinkOpen, setUnlinkOpen] = useState(false);
  const [unlinking, setUnlinking] = useState(false);

  if (loading || (user && !profileKnown) || !user) return <PageSpinner />;
  if (denied) {
    return (
      <Alert title="Access Denied">You do not have permission to view this page. Redirecting to dashboard...</Alert>
    );
  }
  const loadError = !studentUid ? "Student ID is missing in the URL." : (current?.error ?? null);
  if (loadError) {
    return (
      <div className="space-y-4">
        <Alert title="Error Loading Student Profile">{loadError}</Alert>
        <Button onClick={() => router.push("/dashboard")}>Go to Dashboard</Button>
      </div>
    );
  }
  if (!current) return <PageSpinner />;
  if (!stored || !studentUid)
    return <p className="py-12 text-center">Student profile could not be loaded. The student may not exist.</p>;

  const studentName =
    typeof stored.displayName === "string" && stored.displayName
      ? stored.displayName
      : `Student ${studentUid.slice(0, 6)}`;
  const teacherName = actorNameOf((userProfileData?.displayName as string | undefined) ?? user.displayName, user.email);
  const prefs = (stored.preferences ?? {}) as Partial<UserPreferences>;
  const flags: Required<FeatureFlags> = {
    bookingEnabled: prefs.featureFlags?.bookingEnabled !== false,
    packagesEnabled: prefs.featureFlags?.packagesEnabled !== false,
  };
  const busy = saving || cardBusy || switching || goalWriting || goalSaving || unlinking;
  const goalCtx: StudentGoalContext = { studentUid, studentName };

  const switchFeature = async (flag: keyof FeatureFlags, on: boolean) => {
    setSwitching(true);
    try {
      await setFeatureFlag(studentUid, flags, flag, on);
      const name = flag === "bookingEnabled" ? "booking" : "packages";
      toast({
        title: "Feature Updated",
        description: `${name} feature ${on ? "enabled" : "disabled"} for ${studentName}.`,
      });
    } catch (error) {
      console.error("Error updating feature flag:", error);
      toast({
        title: "Error",
        description: `Could not update feature: ${error instanceof Error ? error.message : String(error)}`,
        variant: "destructive",
      });
    } finally {
      setSwitching(false);
    }
  };

  const saveDetails = async () => {
    const changes = collectDetailChanges(form, stored);
    if (changes.labels.length === 0) {
      toast({ title: "No Changes", description: "No information was changed." });
      return;
    }
    setSaving(true);
    try {
      await updateProfileDetails(studentUid, changes.updates);
      await logActivity(
        user.uid,
        teacherName,
        ActionTypes.USER_PROFILE_UPDATED,
        { studentName, updatedFields: changes.labels },
        studentUid,
        user.uid,
      );
      toast({ title: "Student Profile Updated", description: `${studentName}'s profile details saved.` });
    } catch (error) {
      console.error("Error updating student profile:", error);
      const message = error instanceof Error && error.message ? error.message : "Failed to update student profile.";
      toast({ title: "Error", description: message, variant: "destructive" });
    } finally {
      setSaving(false);
    }
  };

  const withGoalWrite = async (work: () => Promise<void>) => {
    setGoalWriting(true);
    try {
      await work();
    } finally {
      setGoalWriting(false);
    }
  };

  const unlink = async () => {
    setUnlinkOpen(false);
    setUnlinking(true);
    try {
      await unlinkStudentByTeacher(studentUid);
    } finally {
      setUnlinking(false);
      router.push("/teacher/students");
    }
  };

  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-3xl font-bold">{`Profile: ${studentName}`}</h1>
          <p className="text-muted-foreground">{`Manage ${studentName}'s details, preferences, and goals.`}</p>
        </div>
        <QuickActions studentUid={studentUid} current="profile" />
      </div>
      <div className="grid gap-6 lg:grid-cols-3">
        <div className="space-y-6 lg:col-span-2">
          <FeatureCard
            studentName={studentName}
            flags={flags}
            disabled={busy}
            onSwitch={(f, on) => void switchFeature(f, on)}
          />
          <PackageCreditsCard
            student={{
              uid: studentUid,
              name: studentName,
              lessonsRemaining: stored.lessonsRemaining,
              lessonCreditHistory: stored.lessonCreditHistory,
              assignedPackage: stored.assignedPackage,
            }}
            teacher={{ uid: user.uid, name: teacherName }}
            disabled={busy && !cardBusy}
            onBusy={setCardBusy}
          />
          <GoalsCard
            goals={goalsOf(stored)}
            text={{
              title: `${studentName}'s Goals & Aspirations`,
              lead: `Track ${studentName}'s long-term musical ambitions. `,
              addLabel: "Add Goal",
              empty: {
                none: `No active goals defined for ${studentName} yet.`,
                "none-archived-shown": `No goals defined for ${studentName} yet.`,
                filtered: `No goals to display with current filter for ${studentName}.`,
              },
            }}
            busy={busy}
            onAdd={() => setGoalDialog({ editing: null })}
            onEdit={(g) => setGoalDialog({ editing: g })}
            onArchive={(g) => void withGoalWrite(() => toggleStudentGoal(goalCtx, g))}
            onDelete={(g) => void withGoalWrite(() => deleteStudentGoal(goalCtx, g))}
          />
        </div>
        <div className="space-y-6">
          <DetailsCards
            form={form}
            onChange={setForm}
            saving={saving}
            disabled={busy}
            onSave={() => void saveDetails()}
            text={{
              personalDescription: `View and update ${studentName}'s personal details.`,
              tastesDescription: `View and update ${studentName}'s musical tastes.`,
            }}
          />
          <Card className="border-destructive">
            <CardHeader>
              <CardTitle className="text-destructive">Danger Zone</CardTitle>
            </CardHeader>
            <CardContent className="space-y-2">
              <h4 className="font-semibold">Unlink Student</h4>
              <CardDescription>{`This will permanently remove the link between you and ${studentName}. They will no longer appear in your student list.`}</CardDescription>
              <Button variant="destructive" disabled={busy} onClick={() => setUnlinkOpen(true)}>
                Unlink Student
              </Button>
            </CardContent>
          </Card>
        </div>
      </div>
      <GoalDialog
        open={goalDialog !== null}
        editing={goalDialog?.editing ?? null}
        text={{
          addTitle: `Add New Goal for ${studentName}`,
          editTitle: `Edit Goal for ${studentName}`,
          description: `Define ${studentName}'s musical aspiration.`,
        }}
        saving={goalSaving}
        onOpenChange={(o) => !o && setGoalDialog(null)}
        onSubmit={async (values) => {
          setGoalSaving(true);
          const ok = await saveStudentGoal(goalCtx, goalDialog?.editing ?? null, values);
          setGoalSaving(false);
          if (ok) setGoalDialog(null);
        }}
      />
      <Dialog open={unlinkOpen} onOpenChange={setUnlinkOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Are you sure?</DialogTitle>
            <DialogDescription>
              {`This will remove the link with ${studentName}. They will no longer be able to book lessons with you or share progress until they re-link using your Teacher ID.`}
            </DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" onClick={() => setUnlinkOpen(false)}>
              Cancel
            </Button>
            <Button variant="destructive" onClick={() => void unlink()}>
              Yes, Unlink Student
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}
