// The user's own goal changes with their toasts. Each change is a transaction on the stored list.

import { changeGoal } from "@/data/profile/profile_writes";
import type { Goal } from "@/data/types";
import { toast } from "@/ui/frame";

export interface OwnGoalContext {
  uid: string;
  pageToasts: boolean;
  refresh: () => void;
}

export async function saveOwnGoal(
  ctx: OwnGoalContext,
  editing: Goal | null,
  values: { title: string; content: string },
): Promise<boolean> {
  try {
    await changeGoal(ctx.uid, editing ? { kind: "edit", id: editing.id, ...values } : { kind: "add", ...values });
  } catch (error) {
    console.error("Error saving goal:", error);
    toast({ title: "Error", description: "Could not save goal.", variant: "destructive" });
    return false;
  }
  ctx.refresh();
  if (ctx.pageToasts)
    toast({ title: editing ? "Goal Updated" : "Goal Added", description: `"${values.title}" saved.` });
  return true;
}

export async function deleteOwnGoal(ctx: OwnGoalContext, goal: Goal): Promise<void> {
  if (!window.confirm(`Are you sure you want to delete the goal: "${goal.title}"?`)) return;
  try {
    await changeGoal(ctx.uid, { kind: "delete", id: goal.id });
  } catch (error) {
    console.error("Error deleting goal:", error);
    toast({ title: "Error", description: "Could not delete goal.", variant: "destructive" });
    return;
  }
  ctx.refresh();
  toast({ title: "Goal Deleted", description: `Goal "${goal.title}" removed.` });
}

export async function toggleOwnGoal(ctx: OwnGoalContext, goal: Goal): Promise<void> {
  const archiving = !goal.isArchived;
  try {
    await changeGoal(ctx.uid, { kind: "archive", id: goal.id, archived: archiving });
  } catch (error) {
    console.error(`Error ${archiving ? "archiving" : "restoring"} goal:`, error);
    toast({
      title: "Error",
      description: `Could not ${archiving ? "archive" : "restore"} goal.`,
      variant: "destructive",
    });
    return;
  }
  ctx.refresh();
  toast({
    title: `Goal ${archiving ? "Archived" : "Restored"}`,
    description: `Goal "${goal.title}" has been ${archiving ? "archived" : "restored"}.`,
  });
}
