"use client";

// The Student Profile card "Lesson Package & Credits": the teacher assigns or removes the student's package,
// adds credits by hand and logs a lesson by hand. Every write is one update of the student's profile; its
// activity entry follows only once the update has succeeded.

import { format } from "date-fns";
import { Loader2, MinusCircle, PlusCircle } from "lucide-react";
import Link from "next/link";
import { useEffect, useState } from "react";
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { canLogLesson, creditBalance, extraLessonsCount } from "@/data/credits/credit_history";
import { addExtraLessons, logLessonByHand } from "@/data/credits/credit_writes";
import { packageChoiceLabel } from "@/data/packages/package_checks";
import { assignPackage, removePackage, watchTeacherPackages } from "@/data/packages/package_store";
import type { AssignedPackage, CreditEntry, LessonPackage, WithId } from "@/data/types";
import { Badge } from "@/ui/components/badge";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { NativeSelect } from "@/ui/components/native_select";
import { toast } from "@/ui/frame";
import { LedgerList } from "./ledger_list";

export interface PackageCardStudent {
  uid: string;
  name: string;
  lessonsRemaining?: unknown;
  lessonCreditHistory?: CreditEntry[];
  assignedPackage?: AssignedPackage | null;
}

export interface PackageCardTeacher {
  uid: string;
  /** Display name, else e-mail: the name ledger entries and activity entries record. */
  name: string;
}

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function PackageCreditsCard({
  student,
  teacher,
  disabled,
  onBusy,
}: {
  student: PackageCardStudent;
  teacher: PackageCardTeacher;
  disabled?: boolean;
  onBusy: (busy: boolean) => void;
}) {
  const [templates, setTemplates] = useState<WithId<LessonPackage>[]>([]);
  const [choice, setChoice] = useState("");
  const [extra, setExtra] = useState("");
  const [working, setWorking] = useState(false);

  useEffect(() => {
    return watchTeacherPackages(teacher.uid, "name", setTemplates, (error) => {
      console.error("Error fetching lesson packages:", error);
      toast({ title: "Package Error", description: "Could not load your lesson packages.", variant: "destructive" });
    });
  }, [teacher.uid]);

  const balance = creditBalance(student.lessonsRemaining);
  const pkg = student.assignedPackage ?? null;
  const off = working || !!disabled;
  const targets = [student.uid, teacher.uid] as const;

  const run = async (work: () => Promise<void>) => {
    setWorking(true);
    onBusy(true);
    try {
      await work();
    } finally {
      setWorking(false);
      onBusy(false);
    }
  };

  const assign = () => {
    if (!choice) {
      toast({ title: "Error", description: "Please select a package to assign.", variant: "destructive" });
      return;
    }
    const template = templates.find((t) => t.id === choice);
    if (!template) {
      toast({ title: "Error", description: "Selected package template not found.", variant: "destructive" });
      return;
    }
    void run(async () => {
      try {
        await assignPackage(student.uid, template);
      } catch (error) {
        console.error("Error assigning package:", error);
        toast({ title: "Error", description: `Could not assign package: ${errorText(error)}`, variant: "destructive" });
        return;
      }
      await logActivity(
        teacher.uid,
        teacher.name,
        ActionTypes.TEACHER_ASSIGNED_PACKAGE_TO_STUDENT,
        { packageName: template.packageName, studentName: student.name },
        ...targets,
      );
      toast({ title: "Package Assigned", description: `${template.packageName} assigned to ${student.name}.` });
      setChoice("");
    });
  };

  const remove = () => {
    if (!pkg) return;
    if (
      !window.confirm(
        `Are you sure you want to remove the package "${pkg.packageName}" from ${student.name}? This will not affect their current lesson balance.`,
      )
    )
      return;
    void run(async () => {
      try {
        await removePackage(student.uid);
      } catch (error) {
        console.error("Error removing package:", error);
        toast({ title: "Error", description: `Could not remove package: ${errorText(error)}`, variant: "destructive" });
        return;
      }
      await logActivity(
        teacher.uid,
        teacher.name,
        ActionTypes.TEACHER_REMOVED_PACKAGE_FROM_STUDENT,
        { packageName: pkg.packageName, studentName: student.name },
        ...targets,
      );
      toast({ title: "Package Removed", description: `Package removed from ${student.name}.` });
    });
  };

  const addCredits = () => {
    const count = extraLessonsCount(extra);
    if (count === null) {
      toast({
        title: "Invalid Input",
        description: "Please enter a positive number of lessons.",
        variant: "destructive",
      });
      return;
    }
    void run(async () => {
      try {
        await addExtraLessons(student.uid, count, teacher.name);
      } catch (error) {
        console.error("Error adding credits:", error);
        toast({ title: "Error", description: `Could not add credits: ${errorText(error)}`, variant: "destructive" });
        return;
      }
      await logActivity(
        teacher.uid,
        teacher.name,
        ActionTypes.TEACHER_ADDED_EXTRA_LESSONS,
        { count, studentName: student.name },
        ...targets,
      );
      toast({ title: "Credits Added", description: `${count} lesson credit(s) added to ${student.name}.` });
      setExtra("");
    });
  };

  const logLesson = () => {
    if (!canLogLesson(balance)) {
      toast({
        title: "No Credits",
        description: `${student.name} has no lesson credits remaining.`,
        variant: "destructive",
      });
      return;
    }
    if (!window.confirm(`This will deduct 1 lesson credit from ${student.name}'s balance. Proceed?`)) return;
    void run(async () => {
      try {
        await logLessonByHand(student.uid, teacher.name);
      } catch (error) {
        console.error("Error logging lesson:", error);
        toast({ title: "Error", description: `Could not log lesson: ${errorText(error)}`, variant: "destructive" });
        return;
      }
      await logActivity(
        teacher.uid,
        teacher.name,
        ActionTypes.LESSON_BOOKED_BY_TEACHER,
        { studentName: student.name, method: "manual_log" },
        ...targets,
      );
      toast({ title: "Lesson Logged", description: `1 lesson credit deducted for ${student.name}.` });
    });
  };

  return (
    <Card>
      <CardHeader>
        <div className="flex flex-wrap items-start justify-between gap-2">
          <CardTitle>Lesson Package &amp; Credits</CardTitle>
          <Badge data-testid="teacher-credit-badge">Lessons Remaining: {balance}</Badge>
        </div>
        <CardDescription>Manage the student&apos;s lesson package and current credit balance.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-6">
        {pkg ? (
          <div className="space-y-2 rounded-md border p-4" data-testid="assigned-package">
            <p className="font-semibold">Current Package: {pkg.packageName}</p>
            <p className="text-sm">Category: {pkg.category || "N/A"}</p>
            <p className="text-sm">Duration: {pkg.lessonDuration} mins/lesson</p>
            <p className="text-sm">Credits per Month: {pkg.lessonsPerMonth}</p>
            <p className="text-sm">
              Assigned:{" "}
              {pkg.assignedAt && typeof pkg.assignedAt.toDate === "function"
                ? format(pkg.assignedAt.toDate(), "PPP")
                : ""}
            </p>
            <div className="flex flex-wrap gap-2 pt-2">
              <Button
                variant="outline"
                size="sm"
                disabled={off}
                onClick={() =>
                  toast({ title: "Coming Soon", description: "Changing package will be available later." })
                }
              >
                Change Package
              </Button>
              <Button variant="destructive" size="sm" disabled={off} onClick={remove}>
                Remove Package
              </Button>
            </div>
          </div>
        ) : (
          <div className="space-y-3">
            <p className="text-sm">{student.name} does not currently have a lesson package assigned.</p>
            <div className="space-y-2">
              <Label htmlFor="assign-package">Assign a Package</Label>
              <NativeSelect
                id="assign-package"
                value={choice}
                disabled={off}
                placeholder={templates.length ? "Select a package..." : "No packages defined"}
                onChange={(e) => setChoice(e.target.value)}
              >
                {templates.length === 0 ? (
                  <option value="__none" disabled>
                    No package templates found.
                  </option>
                ) : (
                  templates.map((t) => (
                    <option key={t.id} value={t.id}>
                      {packageChoiceLabel(t)}
                    </option>
                  ))
                )}
              </NativeSelect>
            </div>
            <Button size="sm" disabled={off || !choice} onClick={assign}>
              {working && <Loader2 className="animate-spin" aria-hidden />} Assign Package
            </Button>
            <p className="text-sm text-muted-foreground">
              Define package templates in{" "}
              <Link className="underline" href="/teacher/packages">
                Manage Packages
              </Link>
              .
            </p>
          </div>
        )}

        <div className="space-y-3">
          <h4 className="font-semibold">Manual Credit Adjustments</h4>
          <div className="flex flex-wrap items-end gap-2">
            <div className="space-y-2">
              <Label htmlFor="extra-lessons">Add Extra Lessons</Label>
              <Input
                id="extra-lessons"
                type="number"
                min={1}
                placeholder="e.g., 2"
                className="w-32"
                value={extra}
                disabled={off}
                onChange={(e) => setExtra(e.target.value)}
              />
            </div>
            <Button size="sm" disabled={off || extra === ""} onClick={addCredits}>
              <PlusCircle aria-hidden /> Add Credits
            </Button>
          </div>
          <Button variant="outline" size="sm" disabled={off || balance <= 0} onClick={logLesson}>
            <MinusCircle aria-hidden /> Log a Lesson Booking (Deduct 1 Credit)
          </Button>
        </div>

        <div className="space-y-2">
          <h4 className="font-semibold">Lesson Credit History</h4>
          <LedgerList entries={student.lessonCreditHistory} kind="credit" empty="No credit history yet." />
        </div>
      </CardContent>
    </Card>
  );
}
