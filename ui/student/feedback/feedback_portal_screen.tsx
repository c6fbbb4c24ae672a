"use client";

// The Feedback Portal (`/feedback`): every item live, in the chosen order, narrowed to one category on screen.

import { useEffect, useMemo, useState } from "react";
import { db } from "@/data/backend/db";
import { FEEDBACK_CATEGORIES } from "@/data/defaults";
import { listenFeedbackItems, type FeedbackSort, type WithId } from "@/data/feedback/feedback_store";
import type { FeedbackItem } from "@/data/types";
import { Card, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { NativeSelect } from "@/ui/components/native_select";
import { Spinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { FeedbackCard } from "./feedback_card";
import { SubmitFeedbackDialog } from "./submit_feedback_dialog";
import { useViewer } from "./use_viewer";

export function FeedbackPortalScreen() {
  const { user, isAdmin } = useViewer();
  const [sort, setSort] = useState<FeedbackSort>("newest");
  const [category, setCategory] = useState("all");
  // The list with the order it was read in; a changed order shows the spinner until its first result.
  const [loaded, setLoaded] = useState<{ sort: FeedbackSort; items: WithId<FeedbackItem>[] } | null>(null);
  const uid = user?.uid ?? null;
  const loading = loaded?.sort !== sort;
  const items = useMemo(() => loaded?.items ?? [], [loaded]);

  useEffect(() => {
    if (!uid) return;
    return listenFeedbackItems(
      db,
      sort,
      (next) => setLoaded({ sort, items: next }),
      (error) => {
        console.error("Error fetching feedback items:", error);
        toast({ title: "Error", description: "Could not fetch feedback items.", variant: "destructive" });
        setLoaded({ sort, items: [] });
      },
    );
  }, [uid, sort]);

  const shown = useMemo(
    () => (category === "all" ? items : items.filter((i) => i.category === category)),
    [items, category],
  );

  return (
    <div className="container mx-auto space-y-6 py-6">
      <div>
        <h1 className="font-headline text-3xl font-bold">Feedback Portal</h1>
        <p className="text-muted-foreground">Share your thoughts, report bugs, or suggest new features.</p>
      </div>
      <div className="flex flex-col gap-3 sm:flex-row sm:items-center">
        <NativeSelect
          aria-label="Filter by category..."
          title="Filter by category..."
          className="sm:w-56"
          value={category}
          onChange={(e) => setCategory(e.target.value)}
        >
          <option value="all">All Categories</option>
          {FEEDBACK_CATEGORIES.map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </NativeSelect>
        <NativeSelect
          aria-label="Sort by..."
          title="Sort by..."
          className="sm:w-48"
          value={sort}
          onChange={(e) => setSort(e.target.value as FeedbackSort)}
        >
          <option value="newest">Newest</option>
          <option value="upvotes">Most Upvoted</option>
        </NativeSelect>
        <div className="sm:ml-auto">
          <SubmitFeedbackDialog />
        </div>
      </div>
      {loading ? (
        <div className="flex justify-center py-12">
          <Spinner className="h-8 w-8" />
        </div>
      ) : shown.length === 0 ? (
        <Card>
          <CardHeader className="items-center text-center">
            <CardTitle>No Matching Feedback</CardTitle>
            <CardDescription>No feedback items match your current filter or sort criteria.</CardDescription>
          </CardHeader>
        </Card>
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3">
          {shown.map((item) => (
            <FeedbackCard key={item.id} item={item} uid={uid} isAdmin={isAdmin} />
          ))}
        </div>
      )}
    </div>
  );
}
