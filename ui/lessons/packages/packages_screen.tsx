"use client";

// The teacher's Packages screen (`/teacher/packages`): the live list of the teacher's package templates with
// adding, editing and deleting.

import { Package, Pencil, PlusCircle, Trash2 } from "lucide-react";
import { useRouter } from "next/navigation";
import { useEffect, useState } from "react";
import { doc, getDoc } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import { checkPackageForm, formatCost, type PackageForm } from "@/data/packages/package_checks";
import { deletePackage, savePackage, watchTeacherPackages } from "@/data/packages/package_store";
import type { LessonPackage, WithId } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { PageSpinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { useAuth } from "@/ui/identity";
import { PackageDialog } from "./package_dialog";

export function PackagesScreen() {
  const { user, loading } = useAuth();
  const router = useRouter();
  const [isTeacher, setIsTeacher] = useState(false);
  const [packages, setPackages] = useState<WithId<LessonPackage>[] | null>(null);
  const [dialog, setDialog] = useState<{ editing: WithId<LessonPackage> | null } | null>(null);
  const [saving, setSaving] = useState(false);
  const uid = user?.uid ?? null;

  useEffect(() => {
    if (loading) return;
    if (!uid) {
      router.replace("/");
      return;
    }
    let live = true;
    getDoc(doc(db, "users", uid))
      .then((snap) => {
        if (!live) return;
        if (snap.exists() && (snap.data() as { role?: string }).role === "teacher") setIsTeacher(true);
        else {
          toast({
            title: "Access Denied",
            description: "You must be a teacher to manage packages.",
            variant: "destructive",
          });
          router.replace("/dashboard");
        }
      })
      .catch((error) => {
        console.error("Error checking role:", error);
        if (live) router.replace("/dashboard");
      });
    return () => {
      live = false;
    };
  }, [loading, uid, router]);

  useEffect(() => {
    if (!isTeacher || !uid) return;
    return watchTeacherPackages(uid, "newest", setPackages, (error) => {
      console.error("Error fetching lesson packages:", error);
      toast({ title: "Error", description: "Could not fetch lesson packages.", variant: "destructive" });
      setPackages([]);
    });
  }, [isTeacher, uid]);

  if (loading || !user) return <PageSpinner />;

  const save = async (form: PackageForm) => {
    const checked = checkPackageForm(form);
    if (!checked.ok) {
      toast({ title: "Invalid Input", description: checked.message, variant: "destructive" });
      return;
    }
    const editing = dialog?.editing ?? null;
    setSaving(true);
    try {
      await savePackage(user.uid, editing?.id ?? null, checked.values);
      toast(
        editing
          ? { title: "Package Updated", description: `"${checked.values.packageName}" saved.` }
          : { title: "Package Added", description: `"${checked.values.packageName}" created.` },
      );
      setDialog(null);
    } catch (error) {
      console.error("Error saving package:", error);
      toast({ title: "Error", description: "Could not save package template.", variant: "destructive" });
    } finally {
      setSaving(false);
    }
  };

  const remove = async (p: WithId<LessonPackage>) => {
    if (
      !window.confirm(
        `Are you sure you want to delete the package: "${p.packageName}"? This action cannot be undone and might affect students currently assigned this package if not handled carefully in later stages.`,
      )
    )
      return;
    try {
      await deletePackage(p.id);
      toast({ title: "Package Deleted", description: `"${p.packageName}" has been removed.` });
    } catch (error) {
      console.error("Error deleting package:", error);
      toast({ title: "Error", description: "Could not delete package template.", variant: "destructive" });
    }
  };

  const listLoading = isTeacher && packages === null;
  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="flex items-center gap-2 text-3xl font-bold">
            <Package aria-hidden /> Manage Lesson Packages
          </h1>
          <p className="text-muted-foreground">Create and manage reusable lesson package templates.</p>
        </div>
        <Button disabled={!isTeacher || listLoading || saving} onClick={() => setDialog({ editing: null })}>
          <PlusCircle aria-hidden /> Add New Package
        </Button>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>Your Package Templates</CardTitle>
          <CardDescription>
            View and manage your lesson package templates. These can be assigned to students.
          </CardDescription>
        </CardHeader>
        <CardContent>
          {!isTeacher || listLoading ? (
            <PageSpinner />
          ) : packages!.length === 0 ? (
            <p className="py-6 text-center text-muted-foreground">
              No lesson package templates created yet. Click &quot;Add New Package&quot; to start.
            </p>
          ) : (
            <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
              {packages!.map((p) => (
                <Card key={p.id} data-testid="package-card">
                  <CardHeader>
                    <div className="flex items-start justify-between gap-2">
                      <CardTitle className="text-lg">{p.packageName}</CardTitle>
                      <div className="flex gap-1">
                        <Button
                          variant="ghost"
                          size="icon"
                          aria-label={`Edit package ${p.packageName}`}
                          disabled={saving}
                          onClick={() => setDialog({ editing: p })}
                        >
                          <Pencil aria-hidden />
                        </Button>
                        <Button
                          variant="ghost"
                          size="icon"
                          aria-label={`Delete package ${p.packageName}`}
                          disabled={saving}
                          onClick={() => void remove(p)}
                        >
                          <Trash2 aria-hidden />
                        </Button>
                      </div>
                    </div>
                    {p.category ? <CardDescription>Category: {p.category}</CardDescription> : null}
                  </CardHeader>
                  <CardContent className="space-y-1 text-sm">
                    <p>
                      <strong>Duration:</strong> {p.lessonDuration} minutes
                    </p>
                    <p>
                      <strong>Lessons/Month:</strong> {p.lessonsPerMonth} (credits)
                    </p>
                    <p>
                      <strong>Cost/Lesson:</strong> {formatCost(p.costPerLesson)} (reference)
                    </p>
                  </CardContent>
                  <CardFooter className="text-xs text-muted-foreground">
                    Last updated:{" "}
                    {p.updatedAt && typeof p.updatedAt.toDate === "function"
                      ? p.updatedAt.toDate().toLocaleDateString()
                      : ""}
                  </CardFooter>
                </Card>
              ))}
            </div>
          )}
        </CardContent>
      </Card>
      <PackageDialog
        open={dialog !== null}
        editing={dialog?.editing ?? null}
        saving={saving}
        onOpenChange={(o) => !o && setDialog(null)}
        onSubmit={(f) => void save(f)}
      />
    </div>
  );
}
