"use client";

// `/teacher/news`: the teacher's own news items, live and newest date first, with adding, editing and
// deleting. Students read them on their Dashboard.

import { format } from "date-fns";
import { Edit, PlusCircle, Trash2 } from "lucide-react";
import { useRouter } from "next/navigation";
import { useEffect, useState } from "react";
import { readProfile } from "@/data/dashboard/dashboard_queries";
import {
  addNewsItem,
  dateOf,
  deleteNewsItem,
  listenNews,
  updateNewsItem,
  type NewsEntry,
} from "@/data/news/news_store";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { PageSpinner, Spinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { useAuth } from "@/ui/identity";
import { NewsDialog, type NewsDraft } from "./news_dialog";
import { authorNameOf, newsFormProblem } from "./news_form";

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function NewsScreen() {
  const { user, userProfileData, loading } = useAuth();
  const router = useRouter();
  const uid = user?.uid;
  const [allowed, setAllowed] = useState<string | null>(null);
  const [items, setItems] = useState<{ uid: string; list: NewsEntry[] } | null>(null);
  const [dialog, setDialog] = useState<{ editing: NewsEntry | null } | null>(null);
  const [saving, setSaving] = useState(false);
  const pageToasts = userProfileData?.preferences?.showPageUpdateToasts !== false;

  // Only a teacher manages news: the own profile is read once to tell.
  useEffect(() => {
    if (loading) return;
    if (!uid) {
      router.push("/");
      return;
    }
    let current = true;
    const refuse = () => {
      toast({ title: "Access Denied", description: "You must be a teacher to manage news.", variant: "destructive" });
      router.push("/dashboard");
    };
    readProfile(uid)
      .then((p) => {
        if (!current) return;
        if (p?.role === "teacher") setAllowed(uid);
        else refuse();
      })
      .catch((e: unknown) => {
        console.error("Error checking user role:", e);
        if (current) refuse();
      });
    return () => {
      current = false;
    };
  }, [loading, uid, router]);

  useEffect(() => {
    if (!uid || allowed !== uid) return;
    return listenNews(
      uid,
      null,
      (list) => setItems({ uid, list }),
      (e) => {
        console.error("Error fetching news items:", e);
        toast({ title: "Error", description: "Could not fetch news items.", variant: "destructive" });
        setItems({ uid, list: [] });
      },
    );
  }, [uid, allowed]);

  if (loading || !user) return <PageSpinner />;

  const save = async (draft: NewsDraft) => {
    if (!user) {
      toast({ title: "Error", description: "You must be logged in.", variant: "destructive" });
      return;
    }
    if (newsFormProblem(draft)) {
      toast({ title: "Missing Fields", description: "Title, Content, and Date are required.", variant: "destructive" });
      return;
    }
    const editing = dialog?.editing ?? null;
    const fields = {
      title: draft.title,
      content: draft.content,
      itemDate: draft.itemDate,
      authorUid: user.uid,
      authorName: authorNameOf({
        displayName: (userProfileData?.displayName as string | undefined) || user.displayName,
        email: user.email,
      }),
    };
    setSaving(true);
    try {
      if (editing) {
        await updateNewsItem(editing.id, fields);
        if (pageToasts) toast({ title: "News Item Updated", description: `"${draft.title}" saved.` });
      } else {
        await addNewsItem(fields);
        if (pageToasts) toast({ title: "News Item Added", description: `"${draft.title}" created.` });
      }
      setDialog(null);
    } catch (e) {
      console.error("Error saving news item:", e);
      toast({ title: "Save Error", description: `Could not save news item: ${messageOf(e)}`, variant: "destructive" });
    } finally {
      setSaving(false);
    }
  };

  const remove = async (item: NewsEntry) => {
    if (!window.confirm(`Are you sure you want to delete the news item: "${item.title}"?`)) return;
    setSaving(true);
    try {
      await deleteNewsItem(item.id);
      if (pageToasts) toast({ title: "News Item Deleted", description: `"${item.title}" has been removed.` });
    } catch (e) {
      console.error("Error deleting news item:", e);
      toast({
        title: "Delete Error",
        description: `Could not delete news item: ${messageOf(e)}`,
        variant: "destructive",
      });
    } finally {
      setSaving(false);
    }
  };

  const list = items && items.uid === uid ? items.list : null;
  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="font-headline text-3xl font-bold">Manage News Feed</h1>
          <p className="text-muted-foreground">Create, edit, and delete news items for your students.</p>
        </div>
        <Button onClick={() => setDialog({ editing: null })} disabled={saving || allowed !== uid}>
          <PlusCircle aria-hidden /> Add News Item
        </Button>
      </div>
      <Card>
        <CardHeader>
          <CardTitle className="text-xl">Your News Items</CardTitle>
          <CardDescription>
            View and manage all news items you have published. Newest items are shown first.
          </CardDescription>
        </CardHeader>
        <CardContent>
          {list === null ? (
            <Spinner className="h-6 w-6" />
          ) : list.length === 0 ? (
            <p className="text-muted-foreground">No news items have been created yet.</p>
          ) : (
            <ul className="space-y-4">
              {list.map((item) => {
                const itemDate = dateOf(item.itemDate);
                const updated = dateOf(item.updatedAt);
                return (
                  <li key={item.id} className="rounded-md border p-4" data-testid="news-item">
                    <div className="flex items-start justify-between gap-2">
                      <div>
                        <p className="text-lg font-semibold">{item.title}</p>
                        <p className="text-xs text-muted-foreground">
                          Date: {itemDate ? format(itemDate, "PPP") : "N/A"} | By: {item.authorName}
                        </p>
                      </div>
                      <div className="flex gap-1">
                        <Button
                          variant="ghost"
                          size="icon"
                          aria-label="Edit news item"
                          disabled={saving}
                          onClick={() => setDialog({ editing: item })}
                        >
                          <Edit />
                        </Button>
                        <Button
                          variant="ghost"
                          size="icon"
                          aria-label="Delete news item"
                          disabled={saving}
                          onClick={() => remove(item)}
                        >
                          <Trash2 />
                        </Button>
                      </div>
                    </div>
                    <p className="mt-2 whitespace-pre-line text-sm">{item.content}</p>
                    <p className="mt-2 text-xs text-muted-foreground">
                      Last updated: {updated ? format(updated, "MMM d, yyyy, p") : "Just now"}
                    </p>
                  </li>
                );
              })}
            </ul>
          )}
        </CardContent>
      </Card>
      <NewsDialog
        open={dialog !== null}
        editing={dialog?.editing ?? null}
        saving={saving}
        onClose={() => setDialog(null)}
        onSave={save}
      />
    </div>
  );
}
