// Linking a student to a teacher through the server function, and unlinking from either side.

import type { User } from "@/backend/sdk/auth";
import { deleteDoc, doc, getDoc } from "@/backend/sdk/firestore";
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { paths } from "@/data/defaults";
import { db } from "@/ui/frame/backend/db";
import { callable } from "@/ui/frame/backend/functions";
import type { SessionProfile } from "@/ui/frame/session/session_context";
import { toast } from "@/ui/frame/toast";
import { messageOr, studentUnlinkedText, unlinkedStudentName } from "./messages";

export interface LinkContext {
  user: User | null;
  profile: SessionProfile | null;
  refresh: () => Promise<void>;
}

export async function linkStudentToTeacher({ user, profile, refresh }: LinkContext, teacherIdInput: string): Promise<void> {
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
    const link = callable<{ teacherId: string }, { teacherName: string }>("linkToTeacher");
    const { teacherName } = await link({ teacherId });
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
    toast({ title: "Not a Student", description: "This action is only available for students.", variant: "destructive" });
    return;
  }
  try {
    await deleteDoc(doc(db, paths.link(user.uid)));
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
    const studentSnap = await getDoc(doc(db, paths.user(studentUid)));
    const studentName = unlinkedStudentName(studentUid, studentSnap.exists() ? studentSnap.data()?.displayName : undefined);
    await deleteDoc(doc(db, paths.link(studentUid)));
    await logActivity(
      user.uid,
      profile.displayName,
      ActionTypes.TEACHER_UNLINKED_STUDENT,
      { studentName, studentId: studentUid },
      studentUid,
      user.uid,
    );
    toast({ title: "Student Unlinked", description: studentUnlinkedText(studentName) });
  } catch (error) {
    console.error("Error unlinking student by teacher:", error);
    toast({ title: "Error", description: "Could not unlink the student.", variant: "destructive" });
  }
}
