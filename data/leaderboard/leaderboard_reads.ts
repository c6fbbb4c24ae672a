// The documents behind Top Charts: the teacher's studio name, the live list of linked students with their
// profiles, and a student's own link.
import { collection, doc, getDoc, onSnapshot, query, where, type QuerySnapshot } from "@/backend/sdk/firestore";
import { db } from "../backend/db";
import { paths } from "../defaults";
import { buildLeaderboard, type LeaderboardEntry } from "./leaderboard";

/** The `name` of `teachers/{teacherUid}`; null when missing or unreadable. */
export async function readStudioName(teacherUid: string): Promise<string | null> {
  try {
    const snap = await getDoc(doc(db, paths.teacher(teacherUid)));
    const name = snap.exists() ? snap.data().name : null;
    return typeof name === "string" && name.trim() ? name : null;
  } catch {
    return null;
  }
}

/**
 * Listens to the teacher's links; on each snapshot reads every linked student's profile once, in parallel, and
 * hands over the leaderboard. A snapshot overtaken by a newer one is dropped. Returns the detach function.
 */
export function watchLeaderboard(
  teacherUid: string,
  onEntries: (entries: LeaderboardEntry[]) => void,
  onError: (error: unknown) => void,
): () => void {
  let latest = 0;
  const q = query(collection(db, paths.links), where("teacherUid", "==", teacherUid));
  return onSnapshot(
    q,
    (snap: QuerySnapshot) => {
      const mine = ++latest;
      const uids = snap.docs.map((d) => d.id);
      if (uids.length === 0) {
        onEntries([]);
        return;
      }
      Promise.all(
        uids.map(async (uid) => {
          const profile = await getDoc(doc(db, paths.user(uid)));
          return { uid, profile: profile.exists() ? (profile.data() as Record<string, unknown>) : null };
        }),
      ).then(
        (linked) => mine === latest && onEntries(buildLeaderboard(linked)),
        (error) => mine === latest && onError(error),
      );
    },
    onError,
  );
}

/** The teacher uid of the student's link, or null when the student has no teacher. */
export async function readOwnTeacherUid(studentUid: string): Promise<string | null> {
  const snap = await getDoc(doc(db, paths.link(studentUid)));
  const teacherUid = snap.exists() ? snap.data().teacherUid : null;
  return typeof teacherUid === "string" && teacherUid ? teacherUid : null;
}
