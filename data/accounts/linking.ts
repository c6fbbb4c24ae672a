// The documents behind a student–teacher link: linking through the server function, and removing the link
// from either side (the teacher's removal is written to the activity log).

import { deleteDoc, doc, getDoc } from "@/backend/sdk/firestore";
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { db } from "@/data/backend/db";
import { callable } from "@/data/backend/functions";
import { paths } from "@/data/defaults";
import { unlinkedStudentName } from "./student_names";

/** Links the signed-in student to the teacher with `teacherId`; completes with the teacher's name. */
export async function linkToTeacher(teacherId: string): Promise<{ teacherName: string }> {
  const link = callable<{ teacherId: string }, { teacherName: string }>("linkToTeacher");
  return link({ teacherId });
}

/** Removes the link of the student `studentUid`. */
export async function removeLink(studentUid: string): Promise<void> {
  await deleteDoc(doc(db, paths.link(studentUid)));
}

/** The teacher who removes a student's link, as the activity entry names them. */
export interface UnlinkingTeacher {
  uid: string;
  displayName: string | null | undefined;
}

/** Removes the link of the student `studentUid` on the teacher's behalf and logs it; completes with the student's name. */
export async function removeStudentLink(teacher: UnlinkingTeacher, studentUid: string): Promise<string> {
  const studentSnap = await getDoc(doc(db, paths.user(studentUid)));
  const studentName = unlinkedStudentName(
    studentUid,
    studentSnap.exists() ? studentSnap.data()?.displayName : undefined,
  );
  await deleteDoc(doc(db, paths.link(studentUid)));
  await logActivity(
    teacher.uid,
    teacher.displayName,
    ActionTypes.TEACHER_UNLINKED_STUDENT,
    { studentName, studentId: studentUid },
    studentUid,
    teacher.uid,
  );
  return studentName;
}
