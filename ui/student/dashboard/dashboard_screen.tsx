"use client";

// `/dashboard`: the home screen of every signed-in user, in the view that fits the role and link state.

import { useRouter } from "next/navigation";
import { useEffect, useState } from "react";
import { readLink } from "@/data/dashboard/dashboard_queries";
import type { UserPreferences } from "@/data/types";
import { Spinner } from "@/ui/components/spinner";
import { useAuth } from "@/ui/identity";
import { LinkedStudentView } from "./linked_student_view";
import type { StudentSelf } from "./student_self";
import { TeacherView } from "./teacher_view";
import { UnlinkedStudentView } from "./unlinked_student_view";
import { firstStep, viewFromLink, type DashboardView } from "./view_selection";

export function DashboardScreen() {
  const { user, userProfileData, loading, isLinked, linkStudentToTeacher } = useAuth();
  const router = useRouter();
  const uid = user?.uid;
  const role = userProfileData?.role as string | undefined;
  const hasProfile = !!userProfileData;
  const [chosen, setChosen] = useState<{ uid: string; view: DashboardView } | null>(null);

  // Chosen again whenever the session's user, profile or loading flag (or the link) changes; an answer that
  // arrives after the inputs have changed again is dropped.
  useEffect(() => {
    const step = firstStep({ loading, hasUser: !!uid, role, hasProfile }, uid);
    if (step.kind === "login") {
      router.push("/auth/login");
      return;
    }
    if (step.kind === "show") {
      if (step.warning) console.error(step.warning);
      if (uid && (step.view === "teacher" || step.view === "unlinked_student")) {
        // eslint-disable-next-line react-hooks/set-state-in-effect
        setChosen({ uid, view: step.view });
      }
      return;
    }
    let current = true;
    const student = uid!;
    readLink(student)
      .then((link) => {
        if (current) setChosen({ uid: student, view: viewFromLink(link) });
      })
      .catch(() => {
        console.warn(`Dashboard: Error checking student link for ${student}. Defaulting to unlinked.`);
        if (current) setChosen({ uid: student, view: viewFromLink("failed") });
      });
    return () => {
      current = false;
    };
  }, [loading, uid, role, hasProfile, userProfileData, isLinked, router]);

  const pre = firstStep({ loading, hasUser: !!uid, role, hasProfile }, uid);
  const view: DashboardView =
    pre.kind === "show" && (pre.view === "auth_loading" || pre.view === "determining")
      ? pre.view
      : chosen && chosen.uid === uid
        ? chosen.view
        : "determining";

  if (view === "auth_loading" || view === "determining" || !user) {
    return (
      <div className="flex flex-col items-center justify-center gap-3 py-16 text-muted-foreground">
        <Spinner className="h-8 w-8" />
        <p>Loading dashboard...</p>
      </div>
    );
  }

  const preferences = userProfileData?.preferences as Partial<UserPreferences> | undefined;
  if (view === "teacher") {
    return (
      <TeacherView
        teacher={{
          uid: user.uid,
          displayName: (userProfileData?.displayName as string | undefined) ?? user.displayName,
          email: user.email,
        }}
        preferences={preferences}
      />
    );
  }
  const self: StudentSelf = {
    uid: user.uid,
    displayName: (userProfileData?.displayName as string | undefined) ?? user.displayName,
    preferences,
    coins: userProfileData?.uvoCoins as number | undefined,
    coinBreakdown: userProfileData?.uvoCoinBreakdown as Record<string, unknown> | undefined,
    loading,
    profileMissing: !userProfileData,
  };
  return view === "linked_student" ? (
    <LinkedStudentView key={user.uid} self={self} />
  ) : (
    <UnlinkedStudentView key={user.uid} self={self} onLink={linkStudentToTeacher} />
  );
}
