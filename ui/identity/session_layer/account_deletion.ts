// Deleting the signed-in account, guarded: a linked student must unlink first, a teacher must unlink every student.

import { deleteUser, type User } from "@/backend/sdk/auth";
import { deleteProfileDocuments, linkedStudentCount } from "@/data/accounts/account_documents";
import { toast } from "@/ui/frame";
import { messageOr, needsRecentLogin } from "./messages";

export interface DeletionContext {
  user: User | null;
  role: string | undefined;
  isLinked: boolean;
  /** Moves to the login screen. */
  toLogin: () => void;
}

export async function deleteAccount({ user, role, isLinked, toLogin }: DeletionContext): Promise<void> {
  if (!user) {
    toast({ title: "Error", description: "You must be logged in to delete an account.", variant: "destructive" });
    return;
  }
  try {
    if (role === "student" && isLinked) {
      toast({
        title: "Unlinking Required",
        description: "You must first unlink from your teacher on your Profile page before deleting your account.",
        variant: "destructive",
        duration: 8000,
      });
      return;
    }
    if (role === "teacher") {
      const count = await linkedStudentCount(user.uid);
      if (count > 0) {
        toast({
          title: "Action Required",
          description: `You must unlink your ${count} student(s) before deleting your account. Please go to your students' profiles to unlink them.`,
          variant: "destructive",
          duration: 10000,
        });
        return;
      }
    }
    await deleteProfileDocuments(user.uid);
    await deleteUser(user);
    toast({ title: "Account Deleted", description: "Your account has been permanently deleted." });
    toLogin();
  } catch (error) {
    console.error("Error deleting user account:", error);
    if (needsRecentLogin(error)) {
      toast({
        title: "Re-authentication Required",
        description: "For security, please sign out and sign back in before deleting your account.",
        variant: "destructive",
        duration: 8000,
      });
    } else {
      toast({
        title: "Deletion Error",
        description: messageOr(error, "Failed to delete account. Please contact support."),
        variant: "destructive",
      });
    }
  }
}
