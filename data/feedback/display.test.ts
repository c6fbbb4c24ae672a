import { describe, expect, it } from "vitest";
import {
  NEUTRAL_STATUS_STYLE,
  cardPosterName,
  commentLabel,
  commenterDisplayName,
  itemPosterName,
  statusStyle,
  toggledVotes,
  upvoteLabel,
} from "./display";
import { newCommentDocument, newFeedbackDocument } from "./feedback_store";

const named = {
  isAnonymous: false,
  submitterName: "Sam",
  actualSubmitterName: "Sam",
  actualSubmitterEmail: "sam@x.org",
};
const hidden = {
  isAnonymous: true,
  submitterName: "Anonymous",
  actualSubmitterName: "Sam",
  actualSubmitterEmail: "sam@x.org",
};
// What a non-administrator receives: the server strips the real name and address.
const hiddenAsServed = { isAnonymous: true, submitterName: "Anonymous" };

describe("who an item is shown as", () => {
  it.each([
    ["named item, user", named, false, "Sam", "Sam"],
    ["named item, administrator", named, true, "Sam", "Sam"],
    ["anonymous item, user", hiddenAsServed, false, "Anonymous", "Anonymous"],
    ["anonymous item, administrator", hidden, true, "Anonymous", "Sam (Actual: Sam, sam@x.org)"],
    ["no names stored, user", { isAnonymous: false }, false, "", "User"],
    ["only the public name stored", { isAnonymous: false, submitterName: "Pat" }, false, "Pat", "Pat"],
  ])("%s", (_case, item, admin, card, screen) => {
    expect(cardPosterName(item, admin)).toBe(card);
    expect(itemPosterName(item, admin)).toBe(screen);
  });
});

describe("who a comment is shown as", () => {
  const comment = {
    isAnonymous: false,
    commenterName: "Tess",
    actualCommenterName: "Tess",
    actualCommenterEmail: "t@x.org",
  };
  const anon = {
    isAnonymous: true,
    commenterName: "Anonymous",
    actualCommenterName: "Tess",
    actualCommenterEmail: "t@x.org",
  };
  const adminAnon = {
    isAnonymous: true,
    commenterName: "Ada",
    actualCommenterName: "Ada",
    actualCommenterEmail: "a@x.org",
  };
  it.each([
    ["named, user", comment, false, "Tess"],
    ["named, administrator", comment, true, "Tess"],
    ["anonymous, user (as served)", { isAnonymous: true, commenterName: "Anonymous" }, false, "Anonymous"],
    ["anonymous, administrator", anon, true, "Tess (Actual: Tess - t@x.org)"],
    ["administrator's anonymous comment, user", adminAnon, false, "Anonymous"],
    ["only the public name stored", { isAnonymous: false, commenterName: "Lee" }, false, "Lee"],
  ])("%s", (_case, c, admin, shown) => {
    expect(commenterDisplayName(c, admin)).toBe(shown);
  });
});

describe("stored names", () => {
  const poster = { uid: "u1", name: "Sam", email: "sam@x.org" };
  it.each([
    [false, "Sam"],
    [true, "Anonymous"],
  ])("an item posted with anonymity %s stores %s publicly and the real name apart", (anonymous, shown) => {
    const d = newFeedbackDocument(
      poster,
      { title: " T ", category: "Bug Report", description: " D ", isAnonymous: anonymous },
      0,
    );
    expect(d).toMatchObject({
      title: "T",
      description: "D",
      submitterName: shown,
      actualSubmitterName: "Sam",
      actualSubmitterEmail: "sam@x.org",
      status: "New",
      upvotes: [],
      upvoteCount: 0,
      commentCount: 0,
      attachments: [],
    });
  });
  it.each([
    ["a user, anonymous", false, true, "Anonymous", false],
    ["a user, named", false, false, "Tess", false],
    ["the administrator, anonymous", true, true, "Tess", true],
  ])("a comment by %s", (_case, isAdmin, anonymous, stored, marked) => {
    const c = newCommentDocument({ uid: "u", name: "Tess", email: "", isAdmin }, "  hi  ", anonymous, 0);
    expect(c).toMatchObject({
      commenterName: stored,
      actualCommenterName: "Tess",
      actualCommenterEmail: "",
      content: "hi",
      isAnonymous: anonymous,
      isAdminComment: marked,
    });
  });
});

describe("votes", () => {
  it.each([
    [[], 0, "me", ["me"], 1, true],
    [["a"], 1, "me", ["a", "me"], 2, true],
    [["a", "me"], 2, "me", ["a"], 1, false],
    [["me"], 0, "me", [], 0, false], // a count already wrong never drops below 0
    [undefined, undefined, "me", ["me"], 1, true],
  ])("upvotes %j (count %s) toggled by %s", (list, count, uid, after, n, voted) => {
    expect(toggledVotes(list as string[] | undefined, count as number | undefined, uid)).toEqual({
      upvotes: after,
      upvoteCount: n,
      voted,
    });
  });
  it.each([
    [0, "0 Upvotes", "0 Comments"],
    [1, "1 Upvote", "1 Comment"],
    [2, "2 Upvotes", "2 Comments"],
    [undefined, "0 Upvotes", "0 Comments"],
  ])("count %s reads %s / %s", (n, votes, comments) => {
    expect(upvoteLabel(n)).toBe(votes);
    expect(commentLabel(n)).toBe(comments);
  });
});

describe("status badges", () => {
  it("gives each status its colour and anything else the neutral style", () => {
    const styles = ["New", "Under Review", "Planned", "In Progress", "Implemented", "Closed"].map(statusStyle);
    expect(new Set(styles).size).toBe(6);
    expect(styles).not.toContain(NEUTRAL_STATUS_STYLE);
    expect(statusStyle("Archived")).toBe(NEUTRAL_STATUS_STYLE);
    expect(statusStyle(undefined)).toBe(NEUTRAL_STATUS_STYLE);
    expect(statusStyle("New")).toContain("blue");
    expect(statusStyle("Closed")).toContain("gray");
  });
});
