// The teacher's changes to a student's goals with their toasts. Each change is a transaction on the stored
// list, so a goal the student adds meanwhile is kept. Goal changes write no activity entry.

import { changeGoal } from "@/data/profile/profile_writes";
import type { Goal } from "@/data/types";
import { toast } from "@/ui/frame";

export interface StudentGoalContext {
  studentUid: string;
  studentName: string;
}

export async function saveStudentGoal(
  ctx: StudentGoalContext,
  editing: Goal | null,
  values: { title: string; content: string },
): Promise<boolean> {
  try {
    await changeGoal(
      ctx.studentUid,
      editing ? { kind: "edit", id: editing.id, ...values } : { kind: "add", ...values },
    );
  } catch (error) {
    console.error("Error saving student goal:", error);
    toast({ title: "Error", description: "Could not save student's goal.", variant: "destructive" });
    return false;
  }
  toast({
    title: editing ? "Student Goal Updated" : "Student Goal Added",
    description: `Goal "${values.title}" for ${ctx.studentName} saved.`,
  });
  return true;
}

export async function toggleStudentGoal(ctx: StudentGoalContext, goal: Goal): Promise<void> {
  const archiving = !goal.isArchived;
  try {
    await changeGoal(ctx.studentUid, { kind: "archive", id: goal.id, archived: archiving });
  } catch (error) {
    console.error(`Error ${archiving ? "archiving" : "restoring"} student goal:`, error);
    toast({
      title: "Error",
      description: `Could not ${archiving ? "archive" : "restore"} student's goal.`,
      variant: "destructive",
    });
    return;
  }
  toast({
    title: `Student Goal ${archiving ? "Archived" : "Restored"}`,
    description: `Goal "${goal.title}" for ${ctx.studentName} has been ${archiving ? "archived" : "restored"}.`,
  });
}

export async function deleteStudentGoal(ctx: StudentGoalContext, goal: Goal): Promise<void> {
  if (!window.confirm(`Are you sure you want to delete the goal: "${goal.title}" for ${ctx.studentName}?`)) return;
  try {
    await changeGoal(ctx.studentUid, { kind: "delete", id: goal.id });
  } catch (error) {
    console.error("Error deleting student goal:", error);
    toast({ title: "Error", description: "Could not delete student's goal.", variant: "destructive" });
    return;
  }
  toast({ title: "Student Goal Deleted", description: `Goal "${goal.title}" for ${ctx.studentName} removed.` });
}
