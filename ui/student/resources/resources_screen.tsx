"use client";

// `/resources`: the shared library for both roles, the user's private resources, and the teacher's review
// queue; adding, suggesting, editing, reviewing, archiving, deleting and favourites.

import { ChevronsUpDown, Plus, SlidersHorizontal } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { readPreference } from "@/data/defaults";
import { readIsLinked } from "@/data/resources/resource_store";
import type { GridOrTable, Role } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardHeader } from "@/ui/components/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/ui/components/dropdown_menu";
import { Input } from "@/ui/components/input";
import { PageSpinner } from "@/ui/components/spinner";
import { Switch } from "@/ui/components/switch";
import { cn } from "@/ui/components/cn";
import { useAuth } from "@/ui/identity";
import { EmptyState } from "@/ui/student/engagement";
import {
  INITIAL_SORT,
  displayedResources,
  emptyKind,
  libraryOf,
  nextSort,
  type SortKey,
  type SortOrder,
} from "./displayed_resources";
import { jsonLdText, resourcesJsonLd } from "./json_ld";
import { allLabels } from "./labels";
import {
  approve,
  reject,
  remove,
  saveResource,
  savePreference,
  toggleArchive,
  toggleFavourite,
  type Actor,
} from "./resource_actions";
import { ResourceDialog } from "./resource_dialog";
import type { ResourceItem } from "./resource_item";
import { ResourceCard, ResourceRow } from "./resource_views";
import { ReviewQueue } from "./review_queue";
import { useResourceLists } from "./use_resource_lists";

export function ResourcesScreen() {
  const { user, userProfileData: profile, loading, refreshUserProfileData } = useAuth();
  const role: Role | null = profile ? (profile.role === "teacher" ? "teacher" : "student") : null;
  const isTeacher = role === "teacher";
  const uid = user?.uid ?? null;
  const prefs = profile?.preferences;

  const [linked, setLinked] = useState(false);
  useEffect(() => {
    if (!uid || role !== "student") return;
    let live = true;
    readIsLinked(uid).then(
      (v) => live && setLinked(v),
      (error) => console.error("Error reading the teacher link:", error),
    );
    return () => {
      live = false;
    };
  }, [uid, role]);

  const [viewMode, setViewMode] = useState<GridOrTable | null>(null);
  const [favoritesOnly, setFavoritesOnly] = useState<boolean | null>(null);
  const [showFromStudents, setShowFromStudents] = useState<boolean | null>(null);
  const mode = viewMode ?? readPreference(prefs, "resourcesViewMode");
  const favOnly = !isTeacher && (favoritesOnly ?? readPreference(prefs, "resourcesShowFavoritesOnly"));
  const fromStudents = showFromStudents ?? readPreference(prefs, "showStudentSubmittedResources");

  const [search, setSearch] = useState("");
  const [selectedLabels, setSelectedLabels] = useState<string[]>([]);
  const [sort, setSort] = useState<SortOrder>(INITIAL_SORT);
  const [busy, setBusy] = useState(false);
  const [favBusy, setFavBusy] = useState<string | null>(null);
  const [dialog, setDialog] = useState<{ open: boolean; editing: ResourceItem | null }>({ open: false, editing: null });

  const lists = useResourceLists(uid, isTeacher);
  const library = useMemo(() => libraryOf(lists.shared, lists.ownPrivate), [lists.shared, lists.ownPrivate]);
  const labels = useMemo(() => allLabels(library), [library]);
  const favoriteIds = useMemo(
    () => (Array.isArray(profile?.favoriteResourceIds) ? profile.favoriteResourceIds : []),
    [profile],
  );
  const filters = {
    role: role ?? "student",
    uid: uid ?? "",
    favoritesOnly: favOnly,
    favoriteIds,
    showFromStudents: fromStudents,
    selectedLabels,
    search,
    sort,
  } as const;
  const shown = displayedResources(library, filters);

  if (loading || (user && !role)) {
    return <PageSpinner />;
  }

  const actor: Actor | null =
    user && profile && role
      ? {
          uid: user.uid,
          name: profile.displayName || user.email || "",
          activityName: profile.displayName,
          role,
          linked: isTeacher || linked,
          pageToasts: readPreference(prefs, "showPageUpdateToasts"),
          coinToasts: readPreference(prefs, "showUvoCoinToasts"),
          refreshProfile: refreshUserProfileData,
        }
      : null;

  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const changeMode = async (next: GridOrTable) => {
    setViewMode(next);
    await savePreference(actor, "resourcesViewMode", next);
  };
  const changeFavoritesOnly = async (next: boolean) => {
    setFavoritesOnly(next);
    await savePreference(actor, "resourcesShowFavoritesOnly", next);
  };
  const changeFromStudents = async (next: boolean) => {
    setShowFromStudents(next);
    if (!(await savePreference(actor, "showStudentSubmittedResources", next))) setShowFromStudents(!next);
  };

  const viewProps = (r: ResourceItem) => ({
    resource: r,
    viewerUid: uid ?? "",
    isTeacher,
    favourite: favoriteIds.includes(r.id),
    favouriteBusy: favBusy === r.id,
    busy,
    onFavourite: async () => {
      if (!actor) return;
      setFavBusy(r.id);
      await toggleFavourite(actor, r, !favoriteIds.includes(r.id));
      setFavBusy(null);
    },
    onEdit: () => setDialog({ open: true, editing: r }),
    onArchive: () => actor && run(() => toggleArchive(actor, r)),
    onDelete: () => actor && run(() => remove(actor, r)),
  });

  const sortIcon = (key: SortKey) =>
    sort.key === key ? (
      sort.direction === "asc" ? (
        "▲"
      ) : (
        "▼"
      )
    ) : (
      <ChevronsUpDown className="inline h-3 w-3 opacity-40" aria-hidden />
    );
  const sortHeader = (key: SortKey, text: string) => (
    <th className="p-2 text-left">
      <button type="button" className="inline-flex items-center gap-1" onClick={() => setSort((s) => nextSort(s, key))}>
        {text} {sortIcon(key)}
      </button>
    </th>
  );

  return (
    <div className="space-y-6">
      <script type="application/ld+json" dangerouslySetInnerHTML={{ __html: jsonLdText(resourcesJsonLd(shown)) }} />
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="font-headline text-3xl font-bold">Resources</h1>
          <p className="text-muted-foreground">
            Find and share learning materials. Curated resources are available for all users. Filter by typing in the
            search box or selecting labels.
          </p>
        </div>
        <div className="flex gap-2">
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="outline">
                <SlidersHorizontal /> Filters &amp; View
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end" className="w-60">
              <DropdownMenuLabel>Display Options</DropdownMenuLabel>
              {!isTeacher && (
                <>
                  <label className="flex items-center justify-between px-2 py-1.5 text-sm">
                    Show from students
                    <Switch
                      checked={fromStudents}
                      onCheckedChange={(v) => void changeFromStudents(v)}
                      aria-label="Show from students"
                    />
                  </label>
                  <label className="flex items-center justify-between px-2 py-1.5 text-sm">
                    Favorites Only
                    <Switch
                      checked={favOnly}
                      onCheckedChange={(v) => void changeFavoritesOnly(v)}
                      aria-label="Favorites Only"
                    />
                  </label>
                </>
              )}
              <DropdownMenuSeparator />
              <DropdownMenuLabel>View Mode</DropdownMenuLabel>
              <DropdownMenuRadioGroup value={mode} onValueChange={(v) => void changeMode(v as GridOrTable)}>
                <DropdownMenuRadioItem value="grid">Grid</DropdownMenuRadioItem>
                <DropdownMenuRadioItem value="table">Table</DropdownMenuRadioItem>
              </DropdownMenuRadioGroup>
            </DropdownMenuContent>
          </DropdownMenu>
          <Button disabled={busy} onClick={() => setDialog({ open: true, editing: null })}>
            <Plus /> {isTeacher ? "Add Resource" : "Submit"}
          </Button>
        </div>
      </div>

      {isTeacher && (
        <ReviewQueue
          pending={lists.pending}
          busy={busy}
          onEdit={(r) => setDialog({ open: true, editing: r })}
          onReject={(r) => actor && run(() => reject(actor, r))}
          onApprove={(r) => actor && run(() => approve(actor, r))}
        />
      )}

      <Card>
        <CardHeader className="space-y-3">
          <Input
            placeholder="Search resources..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            aria-label="Search resources"
          />
          {labels.length > 0 && (
            <div className="flex flex-wrap items-center gap-2 text-sm">
              <span className="font-medium">Filter by Labels:</span>
              {labels.map((l) => {
                const on = selectedLabels.includes(l);
                return (
                  <button
                    key={l}
                    type="button"
                    aria-pressed={on}
                    className={cn(
                      "rounded-full border px-2 py-0.5 text-xs",
                      on && "bg-primary text-primary-foreground",
                    )}
                    onClick={() => setSelectedLabels((s) => (on ? s.filter((x) => x !== l) : [...s, l]))}
                  >
                    {l}
                  </button>
                );
              })}
              {selectedLabels.length > 0 && (
                <Button variant="link" size="sm" onClick={() => setSelectedLabels([])}>
                  Clear Filters
                </Button>
              )}
            </div>
          )}
        </CardHeader>
        <CardContent>
          {shown.length === 0 ? (
            emptyKind(filters) === "no-match" ? (
              <div className="py-10 text-center">
                <h3 className="text-lg font-semibold">No Resources Found</h3>
                <p className="text-sm text-muted-foreground">
                  Your search or filter criteria did not match any resources.
                </p>
              </div>
            ) : (
              <EmptyState
                ghost
                title="No resources yet"
                body="Sheet music, backing tracks and practice guides your teacher shares will show up here."
              />
            )
          ) : mode === "table" ? (
            <div className="overflow-x-auto">
              <table className="w-full text-sm">
                <thead>
                  <tr className="border-b">
                    {!isTeacher && (
                      <th className="w-10 p-2">
                        <span className="sr-only">Favorite</span>
                      </th>
                    )}
                    {sortHeader("title", "Title")}
                    <th className="hidden p-2 text-left md:table-cell">Type</th>
                    <th className="hidden p-2 text-left md:table-cell">Submitted By</th>
                    {sortHeader("labels", "Labels")}
                    <th className="p-2 text-left">
                      <span className="sr-only">Actions</span>
                    </th>
                  </tr>
                </thead>
                <tbody>
                  {shown.map((r) => (
                    <ResourceRow key={r.id} {...viewProps(r)} />
                  ))}
                </tbody>
              </table>
            </div>
          ) : (
            <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
              {shown.map((r) => (
                <ResourceCard key={r.id} {...viewProps(r)} />
              ))}
            </div>
          )}
        </CardContent>
      </Card>

      {role && (
        <ResourceDialog
          open={dialog.open}
          role={role}
          linked={isTeacher || linked}
          editing={dialog.editing}
          knownLabels={labels}
          onOpenChange={(open) => setDialog((d) => ({ ...d, open }))}
          onSave={async (form) => {
            setBusy(true);
            try {
              return await saveResource(actor, form, dialog.editing);
            } finally {
              setBusy(false);
            }
          }}
        />
      )}
    </div>
  );
}
