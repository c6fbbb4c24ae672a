// Linking a student to a teacher and unlinking from either side: who may, and the messages shown; the
// documents themselves are written by data/accounts/linking.

import type { User } from "@/backend/sdk/auth";
import { linkToTeacher, removeLink, removeStudentLink } from "@/data/accounts/linking";
import type { SessionProfile } from "@/data/accounts/profile_store";
import { toast } from "@/ui/frame";
import { messageOr, studentUnlinkedText } from "./messages";

export interface LinkContext {
  user: User | null;
  profile: SessionProfile | null;
  refresh: () => Promise<void>;
}

export async function linkStudentToTeacher(
  { user, profile, refresh }: LinkContext,
  teacherIdInput: string,
): Promise<void> {
  if (!user || profile?.role !== "student") {
    toast({
      title: "Action Not Allowed",
      description: "You must be logged in as a student to link to a teacher.",
      variant: "destructive",
    });
    return;
  }
  const teacherId = (teacherIdInput ?? "").trim();
  if (!teacherId) {
    toast({ title: "Invalid ID", description: "Please enter a valid Teacher ID.", variant: "destructive" });
    return;
  }
  try {
    const { teacherName } = await linkToTeacher(teacherId);
    toast({ title: "Success!", description: "You are now linked with " + teacherName + "." });
    await refresh();
  } catch (error) {
    console.error("Error linking to teacher:", error);
    toast({
      title: "Could not link",
      description: messageOr(error, "An unexpected error occurred while trying to link accounts."),
      variant: "destructive",
    });
  }
}

export async function unlinkTeacher({ user, profile, refresh }: LinkContext): Promise<void> {
  if (!user || profile?.role !== "student") {
    toast({
      title: "Not a Student",
      description: "This action is only available for students.",
      variant: "destructive",
    });
    return;
  }
  try {
    await removeLink(user.uid);
    toast({ title: "Unlinked", description: "You have been unlinked from your teacher." });
    void refresh();
  } catch (error) {
    console.error("Error unlinking from teacher:", error);
    toast({ title: "Error", description: "Could not unlink from teacher.", variant: "destructive" });
  }
}

export async function unlinkStudentByTeacher({ user, profile }: LinkContext, studentUid: string): Promise<void> {
  if (!user || profile?.role !== "teacher") {
    toast({
      title: "Permission Denied",
      description: "You must be a teacher to perform this action.",
      variant: "destructive",
    });
    return;
  }
  try {
    const studentName = await removeStudentLink({ uid: user.uid, displayName: profile.displayName }, studentUid);
    toast({ title: "Student Unlinked", description: studentUnlinkedText(studentName) });
  } catch (error) {
    console.error("Error unlinking student by teacher:", error);
    toast({ title: "Error", description: "Could not unlink the student.", variant: "destructive" });
  }
}
