"use client";

// The booking screen (`/booking`): one frame with the teacher's view or the student's view.
import { useAuth } from "@/ui/identity";
import { FullScreenSpinner } from "@/ui/components/spinner";
import { featureEnabled } from "@/data/defaults";
import type { UserPreferences } from "@/data/types";
import { StudentView } from "./student_view";
import { TeacherView } from "./teacher_view";

function AccessAlert({ title, text }: { title: string; text: string }) {
  return (
    <div role="alert" className="m-6 rounded-md border border-destructive p-4">
      <div className="font-semibold">{title}</div>
      <div className="text-sm">{text}</div>
    </div>
  );
}

export function BookingScreen() {
  const { user, userProfileData, loading, refreshUserProfileData } = useAuth();
  if (loading || (user && !userProfileData)) return <FullScreenSpinner />;
  if (!user) return <AccessAlert title="Access Error" text="User not authenticated. Please log in." />;
  const role = userProfileData?.role;
  if (role !== "teacher" && role !== "student") {
    console.warn("Booking: the profile has no valid role:", role);
    return (
      <AccessAlert
        title="Access Error"
        text="Could not determine a valid user role for booking. Please ensure your profile is correctly set up or contact support."
      />
    );
  }
  const prefs = userProfileData?.preferences as Partial<UserPreferences> | undefined;
  if (role === "student" && !featureEnabled(prefs, "bookingEnabled")) {
    return (
      <AccessAlert
        title="Booking Feature Disabled"
        text="The lesson booking system is currently disabled for your account. Please contact your teacher if you have questions."
      />
    );
  }
  const displayName = typeof userProfileData?.displayName === "string" ? userProfileData.displayName : undefined;
  const email = typeof userProfileData?.email === "string" ? userProfileData.email : (user.email ?? "");
  return (
    <div className="container mx-auto space-y-6 p-4 md:p-6">
      <h1 className="text-3xl font-bold">Manage & Book Lessons</h1>
      {role === "teacher" ? (
        <TeacherView teacher={{ uid: user.uid, displayName: displayName ?? "", ledgerName: displayName || email }} />
      ) : (
        <StudentView
          uid={user.uid}
          displayName={displayName}
          email={email}
          creditsApply={featureEnabled(prefs, "packagesEnabled")}
          onRequested={refreshUserProfileData}
        />
      )}
    </div>
  );
}
