// The texts that differ between the student's Notes screen and the teacher's Student Notes screen.
import type { PrivacyFilter } from "./note_filters";

export interface NotesWording {
  dialogTitleSuffix: string;
  dialogDescription: string;
  contentPlaceholder: string;
  homeworkPlaceholder: string;
  privateLabel: string;
  labelsTitle: string;
  labelsDescription: string;
  noLabels: string;
  privacyNames: Record<PrivacyFilter, string>;
}

export const STUDENT_WORDING: NotesWording = {
  dialogTitleSuffix: "",
  dialogDescription: "Fill in the details for your note.",
  contentPlaceholder: "Your notes here...",
  homeworkPlaceholder: "New homework item",
  privateLabel: "Make this note private (only you can see it)",
  labelsTitle: "Manage Labels",
  labelsDescription: "Create or delete labels for your notes.",
  noLabels: "No custom labels yet. Default labels will be used if you remove all.",
  privacyNames: { all: "All Notes", shared: "Shared Notes", private: "Private Notes" },
};

export function teacherWording(studentName: string | null): NotesWording {
  return {
    dialogTitleSuffix: " for Student",
    dialogDescription: "Fill in the details for the student's note.",
    contentPlaceholder: "Teacher notes here...",
    homeworkPlaceholder: "New homework item for student",
    privateLabel: "Make this note private (only visible to you)",
    labelsTitle: `Manage Labels for ${studentName || "Student"}`,
    labelsDescription: "Create or delete labels for this student's notes.",
    noLabels: "No custom labels yet for this student.",
    privacyNames: { all: "All Visible Notes", shared: "Shared Notes", private: "My Private Notes" },
  };
}
