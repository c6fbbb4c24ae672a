"use client";

// One resource as a grid card or a table row, with the star, the management buttons and the player.

import { Archive, ArchiveRestore, Download, ExternalLink, Lock, Pencil, Star, Trash2, PlaySquare } from "lucide-react";
import type { ReactNode } from "react";
import { safeLinkHref } from "@/ui/student/songs/resource_link";
import { Badge } from "@/ui/components/badge";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { cn } from "@/ui/components/cn";
import { Spinner } from "@/ui/components/spinner";
import type { ResourceItem } from "./resource_item";
import { youtubeEmbedUrl, youtubeVideoId } from "./resource_link";

export interface ResourceViewProps {
  resource: ResourceItem;
  viewerUid: string;
  isTeacher: boolean;
  favourite: boolean;
  favouriteBusy: boolean;
  busy: boolean;
  onFavourite: () => void;
  onEdit: () => void;
  onArchive: () => void;
  onDelete: () => void;
}

export function typeLabel(type: string): string {
  return type.replace(/_/g, " ").replace(/\b\w/g, (c) => c.toUpperCase());
}

function shortDate(t: { toDate(): Date } | undefined | null): string {
  return t && typeof t.toDate === "function" ? t.toDate().toLocaleDateString() : "";
}

/** The address the open button opens: a web link only (http: or https:). */
export function openHref(r: ResourceItem): string | null {
  return safeLinkHref(r.url ?? "") ?? safeLinkHref(r.filePath ?? "");
}

function IconButton({
  label,
  onClick,
  disabled,
  children,
}: {
  label: string;
  onClick: () => void;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <Button
      type="button"
      variant="ghost"
      size="icon"
      className="h-8 w-8"
      title={label}
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </Button>
  );
}

function ManageButtons(p: ResourceViewProps) {
  const mine = p.resource.submittedByUid === p.viewerUid;
  if (!p.isTeacher && !(mine && p.resource.isPrivate)) return null;
  return (
    <>
      <IconButton label="Edit" disabled={p.busy} onClick={p.onEdit}>
        <Pencil />
      </IconButton>
      <IconButton label={p.resource.isArchived ? "Unarchive" : "Archive"} disabled={p.busy} onClick={p.onArchive}>
        {p.resource.isArchived ? <ArchiveRestore /> : <Archive />}
      </IconButton>
      <IconButton label="Delete" disabled={p.busy} onClick={p.onDelete}>
        <Trash2 />
      </IconButton>
    </>
  );
}

function FavouriteStar(p: ResourceViewProps) {
  if (p.isTeacher) return null;
  const label = p.favourite ? "Remove from favorites" : "Add to favorites";
  return (
    <IconButton label={label} disabled={p.favouriteBusy} onClick={p.onFavourite}>
      {p.favouriteBusy ? (
        <Spinner className="h-4 w-4" />
      ) : (
        <Star className={cn(p.favourite && "fill-amber-400 text-amber-500")} />
      )}
    </IconButton>
  );
}

export function ResourceCard(p: ResourceViewProps) {
  const r = p.resource;
  const videoId = r.type === "youtube_video" && r.url ? youtubeVideoId(r.url) : null;
  const href = openHref(r);
  return (
    <Card
      data-testid="resource-card"
      className={cn("flex flex-col", r.isPrivate && "bg-muted/40", p.favourite && "border-amber-400")}
    >
      <CardHeader className="space-y-2 pb-2">
        <div className="flex items-start justify-between gap-2">
          <CardTitle className="text-lg">{r.title}</CardTitle>
          <div className="flex shrink-0 items-center">
            <FavouriteStar {...p} />
            <ManageButtons {...p} />
          </div>
        </div>
        <p className="text-xs text-muted-foreground">
          By: {r.submittedByName || "Unknown User"} ({r.submitterRole || "N/A"}) | Type: {typeLabel(r.type)}
          {r.status === "approved" && r.approvedByName ? ` | Approved by: ${r.approvedByName}` : ""}
        </p>
      </CardHeader>
      <CardContent className="flex-1 space-y-2">
        {videoId ? (
          <div className="aspect-video w-full overflow-hidden rounded-md">
            <iframe
              className="h-full w-full"
              src={youtubeEmbedUrl(videoId)}
              title={r.title}
              loading="lazy"
              allowFullScreen
              allow="accelerometer; clipboard-write; encrypted-media; gyroscope; picture-in-picture; fullscreen"
            />
          </div>
        ) : (
          <p className="line-clamp-3 text-sm">{r.description || "No description available."}</p>
        )}
        {r.type === "link" && href && (
          <Button asChild variant="outline" size="sm">
            <a href={href} target="_blank" rel="noopener noreferrer">
              <ExternalLink /> Open Link
            </a>
          </Button>
        )}
        <div className="flex gap-1">
          {r.isArchived && <Badge variant="secondary">Archived</Badge>}
          {r.isPrivate && <Badge variant="outline">Private</Badge>}
        </div>
      </CardContent>
      <CardFooter className="flex flex-col items-start gap-1 text-xs text-muted-foreground">
        {(r.labels ?? []).length > 0 && (
          <div className="flex flex-wrap gap-1">
            {r.labels.map((l, i) => (
              <Badge key={`${l}-${i}`} variant="outline">
                {l}
              </Badge>
            ))}
          </div>
        )}
        <span>Added: {shortDate(r.submittedAt)}</span>
        {r.status === "approved" && r.approvedAt && <span>Approved: {shortDate(r.approvedAt)}</span>}
      </CardFooter>
    </Card>
  );
}

export function ResourceRow(p: ResourceViewProps) {
  const r = p.resource;
  const href = openHref(r);
  const openLabel =
    r.type === "youtube_video" ? "Watch on YouTube" : r.type === "file_upload" ? "Download File" : "Open Link";
  return (
    <tr data-testid="resource-row" className="border-b">
      {!p.isTeacher && (
        <td className="p-2">
          <FavouriteStar {...p} />
        </td>
      )}
      <td className="p-2 font-medium">
        <span className="inline-flex items-center gap-1">
          {r.isPrivate && <Lock className="h-3 w-3" aria-label="Private" />}
          {r.title}
        </span>
      </td>
      <td className="hidden p-2 md:table-cell">{typeLabel(r.type)}</td>
      <td className="hidden p-2 md:table-cell">{r.submittedByName || "N/A"}</td>
      <td className="p-2">{(r.labels ?? []).join(", ")}</td>
      <td className="p-2">
        <div className="flex items-center">
          {href && (
            <Button asChild variant="ghost" size="icon" className="h-8 w-8">
              <a href={href} target="_blank" rel="noopener noreferrer" title={openLabel} aria-label={openLabel}>
                {r.type === "youtube_video" ? (
                  <PlaySquare />
                ) : r.type === "file_upload" ? (
                  <Download />
                ) : (
                  <ExternalLink />
                )}
              </a>
            </Button>
          )}
          {p.isTeacher && <ManageButtons {...p} />}
        </div>
      </td>
    </tr>
  );
}
