// Saving from the resource dialog, as pure steps: the form's checks (each a blocking alert), then the
// stored fields of a new or edited resource with its status, privacy and approval.

import { RESOURCE_DESCRIPTION_MAX, RESOURCE_LABELS_MAX, RESOURCE_TITLE_MAX } from "@/data/defaults";
import type { ResourceStatus, ResourceType, Role } from "@/data/types";
import { normaliseLabels } from "./labels";
import { checkResourceLink } from "./resource_link";
import type { ResourceItem } from "./resource_item";

export const INVALID_URL_MESSAGE = "Invalid URL. Please enter a valid URL (http://, https://, or YouTube link).";

export interface ResourceForm {
  title: string;
  description: string;
  kind: "link" | "file";
  url: string;
  labels: string;
  isPrivate: boolean;
}

/** The first failed check's alert text, or null when the form may be saved. */
export function resourceFormError(form: ResourceForm): string | null {
  if (form.kind === "link" && checkResourceLink(form.url).kind === "invalid") return INVALID_URL_MESSAGE;
  if (form.title.length > RESOURCE_TITLE_MAX) return `Title cannot be longer than ${RESOURCE_TITLE_MAX} characters.`;
  if (form.description.length > RESOURCE_DESCRIPTION_MAX)
    return `Description cannot be longer than ${RESOURCE_DESCRIPTION_MAX} characters.`;
  if (form.labels.length > RESOURCE_LABELS_MAX)
    return `Labels cannot be longer than ${RESOURCE_LABELS_MAX} characters.`;
  return null;
}

export interface Saver {
  uid: string;
  name: string;
  role: Role;
  linked: boolean;
}

/** The fields written (server-time fields are marked with the `now` token given), and whether the save approves. */
export interface SavePlan<T> {
  fields: Record<string, unknown>;
  status: ResourceStatus;
  isPrivate: boolean;
  approves: boolean;
  now: T;
}

export function planResourceSave<T>(
  form: ResourceForm,
  saver: Saver,
  editing: ResourceItem | null,
  now: T,
): SavePlan<T> {
  const isTeacher = saver.role === "teacher";
  const isPrivate = saver.role === "student" && !saver.linked ? true : form.isPrivate;
  // A student who shares a resource that was private sends it to review, like a new suggestion.
  const sharedByStudent = !isTeacher && editing !== null && editing.isPrivate && !isPrivate;
  let status: ResourceStatus;
  if (!editing) status = isTeacher || isPrivate ? "approved" : "pending";
  else if (isTeacher && editing.status === "pending") status = "approved";
  else if (sharedByStudent) status = "pending";
  else status = editing.status;

  const link = checkResourceLink(form.url);
  const type: ResourceType =
    form.kind === "file" || editing?.type === "file_upload"
      ? "file_upload"
      : link.kind === "youtube"
        ? "youtube_video"
        : "link";
  const url = type !== "file_upload" && (link.kind === "youtube" || link.kind === "link") ? link.url : null;

  const fields: Record<string, unknown> = {
    title: form.title.trim(),
    description: form.description.trim(),
    labels: normaliseLabels(form.labels),
    status,
    isPrivate,
    submittedByUid: editing ? editing.submittedByUid : saver.uid,
    submittedByName: editing ? editing.submittedByName : saver.name,
    submitterRole: editing ? editing.submitterRole : saver.role,
    type,
    url: type === "file_upload" ? (editing?.url ?? null) : url,
    filePath: editing?.filePath ?? null,
    storagePath: editing?.storagePath ?? null,
    fileName: editing?.fileName ?? null,
    originalFileType: editing?.originalFileType ?? null,
    isArchived: editing ? editing.isArchived : false,
    updatedAt: now,
  };
  const approves = status === "approved" && isTeacher && (!editing || editing.status === "pending");
  if (approves) {
    fields.approvedByUid = saver.uid;
    fields.approvedByName = saver.name;
    fields.approvedAt = now;
  } else if (sharedByStudent) {
    fields.approvedByUid = null;
    fields.approvedByName = null;
    fields.approvedAt = null;
  }
  for (const key of Object.keys(fields)) if (fields[key] === undefined) delete fields[key];
  return { fields, status, isPrivate, approves, now };
}

/** The description of the toast after adding a resource. */
export function addedDescription(title: string, role: Role, isPrivate: boolean): string {
  const tail =
    role === "teacher"
      ? " created and approved."
      : isPrivate
        ? " saved as a private resource."
        : " submitted for review.";
  return `Resource "${title}"${tail}`;
}
