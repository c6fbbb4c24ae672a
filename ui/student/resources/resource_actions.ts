// What the Resources screen's buttons do: each write, its toast and its activity entry. Failures are
// logged and shown; an activity entry never fails the action it records.

import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { MAX_RESOURCES_PER_SUBMITTER } from "@/data/defaults";
import {
  addResource,
  approveResource,
  countOwnResources,
  deleteResource,
  earnCoins,
  rejectResource,
  saveResourcePreference,
  serverTime,
  setFavouriteResource,
  setResourceArchived,
  updateResource,
  type ResourcePreference,
} from "@/data/resources/resource_store";
import type { Role } from "@/data/types";
import { toast } from "@/ui/frame";
import type { ResourceItem } from "./resource_item";
import { addedDescription, planResourceSave, type ResourceForm } from "./resource_save";

export interface Actor {
  uid: string;
  /** Display name, else e-mail: stored on resources and approvals. */
  name: string;
  /** The profile's display name, as activity entries name the actor. */
  activityName: string | null | undefined;
  role: Role;
  linked: boolean;
  pageToasts: boolean;
  coinToasts: boolean;
  refreshProfile: () => Promise<void>;
}

function failed(description: string) {
  toast({ title: "Error", description, variant: "destructive" });
}

function pageToast(actor: Actor, title: string, description: string) {
  if (actor.pageToasts) toast({ title, description });
}

function log(actor: Actor, kind: string, details: Record<string, unknown>, resourceId: string) {
  return logActivity(
    actor.uid,
    actor.activityName,
    kind,
    details,
    null,
    actor.role === "teacher" ? actor.uid : null,
    resourceId,
  );
}

async function refresh(actor: Actor) {
  try {
    await actor.refreshProfile();
  } catch (error) {
    console.error("Error refreshing the profile:", error);
  }
}

/** Saves the dialog; true when it may close. */
export async function saveResource(
  actor: Actor | null,
  form: ResourceForm,
  editing: ResourceItem | null,
): Promise<boolean> {
  if (!actor) {
    failed("You must be logged in.");
    return false;
  }
  const plan = planResourceSave(form, actor, editing, serverTime());
  const title = String(plan.fields.title);
  try {
    let id: string;
    let kind: string;
    if (editing) {
      await updateResource(editing.id, plan.fields);
      id = editing.id;
      kind = ActionTypes.RESOURCE_UPDATED;
      pageToast(actor, "Resource Updated", `Resource "${title}" saved.`);
    } else {
      const count = await countOwnResources(actor.uid);
      if (count >= MAX_RESOURCES_PER_SUBMITTER) {
        toast({
          title: "Limit Reached",
          description: `You have reached the maximum limit of ${MAX_RESOURCES_PER_SUBMITTER} submitted resources.`,
          variant: "destructive",
        });
        return false;
      }
      id = await addResource(plan.fields);
      kind = ActionTypes.RESOURCE_ADDED;
      pageToast(
        actor,
        actor.role === "teacher" ? "Resource Added" : "Resource Submitted",
        addedDescription(title, actor.role, plan.isPrivate),
      );
      let awarded = false;
      try {
        await earnCoins("shareResource", title);
        awarded = true;
      } catch (error) {
        console.error("Failed to award coins for 'shareResource':", error);
      }
      if (awarded && actor.coinToasts)
        toast({ title: "Uvo Coins Earned!", description: "+50 for sharing a resource." });
      await refresh(actor);
    }
    void log(actor, kind, { resourceTitle: title, status: plan.status, isPrivate: plan.isPrivate }, id);
    return true;
  } catch (error) {
    console.error("Error saving resource:", error);
    failed("Could not save resource.");
    return false;
  }
}

export async function approve(actor: Actor, r: ResourceItem): Promise<void> {
  try {
    await approveResource(r.id, { uid: actor.uid, name: actor.name });
    pageToast(actor, "Resource Approved", "The resource is now available to all users.");
    void log(actor, ActionTypes.RESOURCE_APPROVED, { resourceTitle: r.title }, r.id);
  } catch (error) {
    console.error("Error approving resource:", error);
    failed("Could not approve resource.");
  }
}

export async function reject(actor: Actor, r: ResourceItem): Promise<void> {
  try {
    await rejectResource(r.id);
    pageToast(actor, "Resource Rejected", "The resource submission has been rejected.");
    void log(actor, ActionTypes.RESOURCE_REJECTED, { resourceTitle: r.title }, r.id);
  } catch (error) {
    console.error("Error rejecting resource:", error);
    failed("Could not reject resource.");
  }
}

export async function remove(actor: Actor, r: ResourceItem): Promise<void> {
  if (actor.role !== "teacher") {
    failed("Only teachers can delete resources.");
    return;
  }
  try {
    await deleteResource(r.id);
    pageToast(actor, "Resource Deleted", `Resource "${r.title}" has been removed.`);
    void log(actor, ActionTypes.RESOURCE_DELETED, { resourceTitle: r.title }, r.id);
  } catch (error) {
    console.error("Error deleting resource:", error);
    failed("Could not delete resource.");
  }
}

export async function toggleArchive(actor: Actor, r: ResourceItem): Promise<void> {
  const archiving = !r.isArchived;
  if (actor.role !== "teacher" && r.submittedByUid !== actor.uid) {
    toast({ title: "Permission Denied", description: "You cannot archive this resource.", variant: "destructive" });
    return;
  }
  try {
    await setResourceArchived(r.id, archiving);
    pageToast(
      actor,
      `Resource ${archiving ? "Archived" : "Restored"}`,
      `"${r.title}" has been ${archiving ? "archived" : "restored"}.`,
    );
    if (actor.role === "teacher") {
      void log(
        actor,
        archiving ? ActionTypes.RESOURCE_ARCHIVED : ActionTypes.RESOURCE_UNARCHIVED,
        { resourceTitle: r.title },
        r.id,
      );
    }
  } catch (error) {
    console.error("Error archiving resource:", error);
    failed(`Could not ${archiving ? "archive" : "restore"} resource.`);
  }
}

export async function toggleFavourite(actor: Actor, r: ResourceItem, favourite: boolean): Promise<void> {
  try {
    await setFavouriteResource(actor.uid, r.id, favourite);
    await actor.refreshProfile();
  } catch (error) {
    console.error("Error updating favorite status:", error);
    failed("Could not update favorite status.");
  }
}

/** Writes one view preference; false when the write failed. */
export async function savePreference(
  actor: Actor | null,
  key: ResourcePreference,
  value: string | boolean,
): Promise<boolean> {
  if (!actor) {
    toast({
      title: "Not Logged In",
      description: "You must be logged in to change preferences.",
      variant: "destructive",
    });
    return false;
  }
  try {
    await saveResourcePreference(actor.uid, key, value);
    await refresh(actor);
    return true;
  } catch (error) {
    console.error("Error saving preference:", error);
    failed(
      key === "showStudentSubmittedResources"
        ? "Could not save your preference."
        : "Could not save your view preference.",
    );
    return false;
  }
}
