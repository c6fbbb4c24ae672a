// Who a feedback item or comment is shown as, for each viewer, and the counts' wording. Pure.

import type { FeedbackComment, FeedbackItem } from "../types";

export const ANONYMOUS = "Anonymous";

type ItemNames = Partial<
  Pick<FeedbackItem, "isAnonymous" | "submitterName" | "actualSubmitterName" | "actualSubmitterEmail">
>;
type CommentNames = Partial<
  Pick<FeedbackComment, "isAnonymous" | "commenterName" | "actualCommenterName" | "actualCommenterEmail">
>;

/** The poster on a portal card. */
export function cardPosterName(item: ItemNames, viewerIsAdmin: boolean): string {
  if (item.isAnonymous && !viewerIsAdmin) return ANONYMOUS;
  return item.submitterName ?? "";
}

/** The poster on the item screen; the administrator also reads who is behind an anonymous item. */
export function itemPosterName(item: ItemNames, viewerIsAdmin: boolean): string {
  if (item.isAnonymous && !viewerIsAdmin) return ANONYMOUS;
  const name = item.actualSubmitterName || item.submitterName || "User";
  if (item.isAnonymous && viewerIsAdmin) {
    return `${name} (Actual: ${item.actualSubmitterName ?? ""}, ${item.actualSubmitterEmail ?? ""})`;
  }
  return name;
}

/** The commenter; the administrator also reads who is behind an anonymous comment. */
export function commenterDisplayName(comment: CommentNames, viewerIsAdmin: boolean): string {
  if (comment.isAnonymous && !viewerIsAdmin) return ANONYMOUS;
  const name = comment.actualCommenterName || comment.commenterName || "";
  if (comment.isAnonymous && viewerIsAdmin) {
    return `${name} (Actual: ${comment.actualCommenterName ?? ""} - ${comment.actualCommenterEmail ?? ""})`;
  }
  return name;
}

/** "1 Upvote", otherwise "<n> Upvotes". */
export function upvoteLabel(count: number | null | undefined): string {
  const n = count ?? 0;
  return `${n} Upvote${n === 1 ? "" : "s"}`;
}

/** "1 Comment", otherwise "<n> Comments". */
export function commentLabel(count: number | null | undefined): string {
  const n = count ?? 0;
  return `${n} Comment${n === 1 ? "" : "s"}`;
}

/** The votes after `uid` toggles its vote: its uid leaves or joins the set, the count follows, never below 0. */
export function toggledVotes(
  upvotes: readonly string[] | null | undefined,
  upvoteCount: number | null | undefined,
  uid: string,
): { upvotes: string[]; upvoteCount: number; voted: boolean } {
  const list = Array.isArray(upvotes) ? upvotes : [];
  const count = typeof upvoteCount === "number" ? upvoteCount : 0;
  if (list.includes(uid)) {
    return { upvotes: list.filter((u) => u !== uid), upvoteCount: Math.max(0, count - 1), voted: false };
  }
  return { upvotes: [...list, uid], upvoteCount: count + 1, voted: true };
}

/** The badge colour of each status; any other value is shown in the neutral style. */
const STATUS_STYLES: Record<string, string> = {
  New: "bg-blue-500 text-white",
  "Under Review": "bg-yellow-500 text-black",
  Planned: "bg-purple-500 text-white",
  "In Progress": "bg-indigo-500 text-white",
  Implemented: "bg-green-500 text-white",
  Closed: "bg-gray-500 text-white",
};
export const NEUTRAL_STATUS_STYLE = "bg-secondary text-secondary-foreground";

export function statusStyle(status: string | null | undefined): string {
  return (status && STATUS_STYLES[status]) || NEUTRAL_STATUS_STYLE;
}
