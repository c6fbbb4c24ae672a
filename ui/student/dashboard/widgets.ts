// The widgets of each Dashboard view, and how the stored preference record orders and hides them. Pure.

import type { DashboardWidgetPreferences } from "@/data/types";

export interface WidgetDefinition {
  id: string;
  title: string;
  /** Grid columns covered on wide windows. */
  span: 1 | 2 | 3;
  shownByDefault: boolean;
  /** The card's element id. */
  elementId: string;
}

export const TEACHER_WIDGETS: readonly WidgetDefinition[] = [
  { id: "teacherId", title: "Your Teacher ID", span: 1, shownByDefault: true, elementId: "widget-teacher-id" },
  {
    id: "requestedBookings",
    title: "Requested Bookings",
    span: 1,
    shownByDefault: true,
    elementId: "widget-requested-bookings",
  },
  { id: "teacherNews", title: "Studio News", span: 1, shownByDefault: true, elementId: "widget-teacher-news" },
  {
    id: "linkedStudents",
    title: "Your Linked Students",
    span: 3,
    shownByDefault: true,
    elementId: "widget-linked-students",
  },
];

export const LINKED_STUDENT_WIDGETS: readonly WidgetDefinition[] = [
  {
    id: "rewards",
    title: "Achievements & Rewards",
    span: 1,
    shownByDefault: false,
    elementId: "widget-student-rewards",
  },
  { id: "songs", title: "Your Songs", span: 1, shownByDefault: true, elementId: "widget-student-songs" },
  { id: "progress", title: "Learning Progress", span: 1, shownByDefault: true, elementId: "widget-learning-progress" },
  { id: "lessons", title: "Upcoming Lessons", span: 1, shownByDefault: true, elementId: "widget-upcoming-lessons" },
  { id: "activity", title: "Your Activity", span: 1, shownByDefault: false, elementId: "widget-student-activity" },
  { id: "studentNews", title: "Studio News", span: 2, shownByDefault: true, elementId: "widget-student-news" },
];

export const UNLINKED_STUDENT_WIDGETS: readonly WidgetDefinition[] = [
  { id: "link-teacher", title: "Connect to Teacher", span: 1, shownByDefault: true, elementId: "widget-link-teacher" },
  { id: "rewards", title: "Achievements & Rewards", span: 1, shownByDefault: false, elementId: "widget-rewards" },
  { id: "songs", title: "Your Songs", span: 1, shownByDefault: true, elementId: "widget-songs" },
  { id: "progress", title: "Learning Progress", span: 1, shownByDefault: true, elementId: "widget-progress" },
];

export interface ArrangedWidget extends WidgetDefinition {
  visible: boolean;
}

/**
 * The view's widgets in display order with their visibility: a stored visibility wins over the default; widgets
 * are ordered by their place in the stored order, those missing from it first; ties keep definition order.
 * Ids in the record that the view does not define are ignored.
 */
export function arrangeWidgets(
  definitions: readonly WidgetDefinition[],
  record: Partial<DashboardWidgetPreferences> | null | undefined,
): ArrangedWidget[] {
  const visibility = record?.visibility ?? {};
  const order = Array.isArray(record?.order) ? record.order : [];
  const rank = (id: string) => order.indexOf(id);
  return definitions
    .map((d, i) => ({
      widget: { ...d, visible: typeof visibility[d.id] === "boolean" ? visibility[d.id] : d.shownByDefault },
      i,
    }))
    .sort((a, b) => rank(a.widget.id) - rank(b.widget.id) || a.i - b.i)
    .map((x) => x.widget);
}

/** The whole record a toggle saves: every widget's visibility and the view's ids in their current order. */
export function preferenceRecord(widgets: readonly ArrangedWidget[]): DashboardWidgetPreferences {
  return {
    visibility: Object.fromEntries(widgets.map((w) => [w.id, w.visible])),
    order: widgets.map((w) => w.id),
  };
}

/** The widgets with one visibility flipped. */
export function toggleWidget(widgets: readonly ArrangedWidget[], id: string): ArrangedWidget[] {
  return widgets.map((w) => (w.id === id ? { ...w, visible: !w.visible } : w));
}
