"use client";

// The Profile screen (`/profile`): the signed-in user's goals, progress insights, ledgers, personal details,
// musical tastes and (for students) the linked teacher. The screen follows the user's stored profile live, so
// changes the teacher makes meanwhile show at once.

import { Link2, Loader2, User as UserIcon } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { updateProfile } from "@/backend/sdk/auth";
import type { DocumentData } from "@/backend/sdk/firestore";
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { auth } from "@/data/backend/auth";
import { featureEnabled } from "@/data/defaults";
import { collectDetailChanges, detailsFormOf } from "@/data/profile/detail_changes";
import { goalsOf } from "@/data/profile/goals";
import { watchProfile } from "@/data/profile/profile_watch";
import { updateProfileDetails } from "@/data/profile/profile_writes";
import type { Goal, Role, UserPreferences } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/ui/components/card";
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
import { useAuth } from "../session_layer";
import { DetailsCards, useDetailsForm } from "./details_cards";
import { GoalDialog, GoalsCard } from "./goals_card";
import { InsightsCard } from "./insights_card";
import { LedgerCard } from "./ledger_card";
import { deleteOwnGoal, saveOwnGoal, toggleOwnGoal, type OwnGoalContext } from "./profile_goal_flows";

const GOAL_TEXT = {
  title: "My Goals & Aspirations",
  lead: "Track your long-term musical ambitions and milestones. ",
  addLabel: "Add Goal",
  empty: {
    none: "No active goals defined yet. What do you aspire to achieve?",
    "none-archived-shown": "No archived goals found.",
    filtered: "No goals to display with current filter.",
  },
};
const GOAL_DIALOG_TEXT = {
  addTitle: "Add New Goal",
  editTitle: "Edit Goal",
  description: "Define your musical aspiration.",
};
const DETAILS_TEXT = {
  personalDescription: "Keep your personal details up to date.",
  tastesDescription: "Let your teacher know more about your musical tastes.",
};

export function ProfileScreen() {
  const { user, userProfileData, loading, isLinked, refreshUserProfileData, unlinkTeacher } = useAuth();
  const uid = user?.uid ?? null;
  const [live, setLive] = useState<{ uid: string; data: DocumentData } | null>(null);

  useEffect(() => {
    if (!uid) return;
    return watchProfile(
      uid,
      (data) => {
        if (data) setLive({ uid, data });
      },
      (error) => console.error("Error listening to profile:", error),
    );
  }, [uid]);

  const stored: DocumentData | null = live && live.uid === uid ? live.data : userProfileData;
  const storedForm = useMemo(() => detailsFormOf(stored), [stored]);
  const [form, setForm] = useDetailsForm(storedForm);
  const [saving, setSaving] = useState(false);
  const [goalDialog, setGoalDialog] = useState<{ editing: Goal | null } | null>(null);
  const [goalSaving, setGoalSaving] = useState(false);
  const [goalWriting, setGoalWriting] = useState(false);
  const [unlinkOpen, setUnlinkOpen] = useState(false);
  const [unlinking, setUnlinking] = useState(false);

  if (loading || (user && !userProfileData)) return <PageSpinner />;
  if (!user || !stored) return <p className="py-12 text-center">Please log in to view your profile.</p>;

  const prefs = (stored.preferences ?? {}) as Partial<UserPreferences>;
  const pageToasts = prefs.showPageUpdateToasts !== false;
  const role = (stored.role ?? userProfileData?.role) as Role | undefined;
  const isStudent = role === "student";
  const goals = goalsOf(stored);
  const goalCtx: OwnGoalContext = { uid: user.uid, pageToasts, refresh: () => void refreshUserProfileData() };

  const save = async () => {
    const changes = collectDetailChanges(form, stored, user.displayName ?? null);
    if (changes.labels.length === 0) {
      toast({ title: "No Changes", description: "No information was changed." });
      return;
    }
    setSaving(true);
    try {
      if (changes.displayName !== null && auth.currentUser)
        await updateProfile(auth.currentUser, { displayName: changes.displayName });
      await updateProfileDetails(user.uid, changes.updates);
      await refreshUserProfileData();
      await logActivity(
        user.uid,
        auth.currentUser?.displayName ?? user.displayName,
        ActionTypes.USER_PROFILE_UPDATED,
        { updatedFields: changes.labels },
        user.uid,
      );
      if (pageToasts) toast({ title: "Profile Updated", description: "Your profile details have been saved." });
    } catch (error) {
      console.error("Error updating profile:", error);
      const message = error instanceof Error && error.message ? error.message : "Failed to update profile.";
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
      await unlinkTeacher();
    } finally {
      setUnlinking(false);
    }
  };

  return (
    <div className="space-y-6">
      <div>
        <h1 className="flex items-center gap-2 text-3xl font-bold">
          <UserIcon aria-hidden /> My Profile
        </h1>
        <p className="text-muted-foreground">Manage your personal details, preferences, and musical aspirations.</p>
      </div>
      <div className="grid gap-6 lg:grid-cols-3">
        <div className="space-y-6 lg:col-span-2">
          <GoalsCard
            goals={goals}
            text={GOAL_TEXT}
            busy={goalWriting || goalSaving}
            onAdd={() => setGoalDialog({ editing: null })}
            onEdit={(g) => setGoalDialog({ editing: g })}
            onArchive={(g) => void withGoalWrite(() => toggleOwnGoal(goalCtx, g))}
            onDelete={(g) => void withGoalWrite(() => deleteOwnGoal(goalCtx, g))}
          />
          <InsightsCard
            uid={user.uid}
            displayName={typeof stored.displayName === "string" ? stored.displayName : ""}
            role={role}
            history={stored.insightsHistory}
            onGenerated={() => void refreshUserProfileData()}
          />
          {(isLinked || role === "teacher") && featureEnabled(prefs, "packagesEnabled") && (
            <LedgerCard
              lessonsRemaining={stored.lessonsRemaining}
              coins={userProfileData?.uvoCoins}
              assignedPackage={stored.assignedPackage}
              creditHistory={stored.lessonCreditHistory}
              coinHistory={userProfileData?.coinHistory as never}
            />
          )}
        </div>
        <div className="space-y-6">
          <DetailsCards form={form} onChange={setForm} saving={saving} onSave={() => void save()} text={DETAILS_TEXT} />
          {isStudent && (
            <Card>
              <CardHeader>
                <CardTitle className="flex items-center gap-2">
                  <Link2 aria-hidden /> Linked Teacher
                </CardTitle>
              </CardHeader>
              <CardContent>
                {isLinked ? (
                  <Button variant="destructive" disabled={unlinking} onClick={() => setUnlinkOpen(true)}>
                    {unlinking && <Loader2 className="animate-spin" aria-hidden />} Unlink Teacher
                  </Button>
                ) : (
                  <p className="text-sm text-muted-foreground">You are not currently linked to a teacher.</p>
                )}
              </CardContent>
            </Card>
          )}
        </div>
      </div>
      <GoalDialog
        open={goalDialog !== null}
        editing={goalDialog?.editing ?? null}
        text={GOAL_DIALOG_TEXT}
        saving={goalSaving}
        onOpenChange={(o) => !o && setGoalDialog(null)}
        onSubmit={async (values) => {
          setGoalSaving(true);
          const ok = await saveOwnGoal(goalCtx, goalDialog?.editing ?? null, values);
          setGoalSaving(false);
          if (ok) setGoalDialog(null);
        }}
      />
      <Dialog open={unlinkOpen} onOpenChange={setUnlinkOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Are you sure?</DialogTitle>
            <DialogDescription>
              Unlinking from your teacher will prevent you from booking lessons and sharing progress. You can always
              re-link later using their Teacher ID.
            </DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" onClick={() => setUnlinkOpen(false)}>
              Cancel
            </Button>
            <Button variant="destructive" onClick={() => void unlink()}>
              Yes, Unlink
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}
