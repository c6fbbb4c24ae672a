"use client";

// The student views' widgets. Each receives its data from the view, which holds the listeners; a widget
// marks itself `data-loaded` once its first data has arrived.

import { format } from "date-fns";
import Link from "next/link";
import { useState, type ReactNode } from "react";
import { formatActivityDescription, formatActivityTime } from "@/data/activity/format";
import type { FeedEntry } from "@/data/activity/feeds";
import { coinsEverEarned, masteryProgress, type MasteryLevel } from "@/data/coins/mastery_levels";
import type { NewsEntry } from "@/data/news/news_store";
import type { SongItem } from "@/data/songs/song_doc";
import { startsAfter } from "@/data/lessons/slot_time";
import { Badge } from "@/ui/components/badge";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { Spinner } from "@/ui/components/spinner";
import { cn } from "@/ui/components/cn";
import type { UpcomingSlot } from "./dashboard_lists";

function WidgetCard({
  id,
  title,
  description,
  action,
  loaded,
  children,
  className,
}: {
  id: string;
  title: string;
  description: string;
  action?: ReactNode;
  loaded: boolean;
  children: ReactNode;
  className?: string;
}) {
  return (
    <Card id={id} data-loaded={loaded ? "true" : "false"} className={cn("h-full", className)}>
      <CardHeader>
        <div className="flex items-center justify-between gap-2">
          <CardTitle className="text-xl">{title}</CardTitle>
          {action}
        </div>
        <CardDescription>{description}</CardDescription>
      </CardHeader>
      <CardContent>{children}</CardContent>
    </Card>
  );
}

const grouped = (n: number) => n.toLocaleString();

export function RewardsCard({
  id,
  levels,
  loading,
  breakdown,
  balance,
  description,
  showStore,
}: {
  id: string;
  levels: readonly MasteryLevel[];
  loading: boolean;
  breakdown: Record<string, unknown> | null | undefined;
  balance: number | null | undefined;
  description: string;
  showStore: boolean;
}) {
  const p = masteryProgress(coinsEverEarned(breakdown), levels);
  return (
    <WidgetCard
      id={id}
      title="Achievements & Rewards"
      description={description}
      loaded={!loading}
      action={
        showStore ? (
          <Button variant="outline" size="sm" asChild>
            <Link href="/store">Store</Link>
          </Button>
        ) : undefined
      }
    >
      {loading ? (
        <Spinner className="h-6 w-6" />
      ) : (
        <div className="space-y-3">
          <div>
            <p className="text-sm text-muted-foreground">Mastery Level</p>
            <p className="text-lg font-semibold" data-testid="mastery-level">
              {p.level.name}
            </p>
            <div
              className="mt-1 h-2 w-full rounded-full bg-muted"
              role="progressbar"
              aria-valuenow={Math.round(p.percent)}
              aria-valuemin={0}
              aria-valuemax={100}
            >
              <div className="h-2 rounded-full bg-primary" style={{ width: `${p.percent}%` }} />
            </div>
            <p className="mt-1 text-xs text-muted-foreground">
              {p.next ? `${grouped(p.total)} / ${grouped(p.next.minimum)} to next level` : "Max Level!"}
            </p>
          </div>
          <div>
            <p className="text-sm text-muted-foreground">Balance</p>
            <p className="text-lg font-semibold">{grouped(balance ?? 0)}</p>
          </div>
        </div>
      )}
    </WidgetCard>
  );
}

function statusVariant(status: string): "default" | "destructive" | "secondary" {
  if (status === "Mastered") return "default";
  if (status === "Priority") return "destructive";
  return "secondary";
}

export function SongsCard({
  id,
  songs,
  description,
  empty,
  viewAll,
}: {
  id: string;
  songs: SongItem[] | null;
  description: string;
  empty: string;
  viewAll: boolean;
}) {
  return (
    <WidgetCard
      id={id}
      title="Your Songs"
      description={description}
      loaded={songs !== null}
      action={
        viewAll ? (
          <Button variant="outline" size="sm" asChild>
            <Link href="/songs">View All</Link>
          </Button>
        ) : undefined
      }
    >
      {!songs || songs.length === 0 ? (
        <p className="text-sm text-muted-foreground">{empty}</p>
      ) : (
        <ul className="space-y-2">
          {songs.map((s) => (
            <li key={s.id} className="flex items-center justify-between gap-2" data-testid="dashboard-song">
              <div className="min-w-0">
                <p className="truncate font-medium">{s.title}</p>
                <p className="truncate text-sm text-muted-foreground">{s.artist}</p>
              </div>
              <Badge variant={statusVariant(s.status)}>{s.status}</Badge>
            </li>
          ))}
        </ul>
      )}
    </WidgetCard>
  );
}

export function ProgressCard({
  id,
  songs,
  description,
  comingSoon,
}: {
  id: string;
  songs: SongItem[] | null;
  description: string;
  comingSoon: boolean;
}) {
  const total = songs?.length ?? 0;
  const mastered = songs?.filter((s) => s.status === "Mastered").length ?? 0;
  const percent = total ? Math.round((mastered / total) * 100) : 0;
  return (
    <WidgetCard id={id} title="Learning Progress" description={description} loaded={songs !== null}>
      {total === 0 ? (
        <p className="text-sm text-muted-foreground">No songs yet to track progress.</p>
      ) : (
        <div className="space-y-2">
          <p className="text-sm">
            Mastered {mastered} of {total} songs
          </p>
          <p className="text-2xl font-bold">{percent}%</p>
          <div
            className="h-2 w-full rounded-full bg-muted"
            role="progressbar"
            aria-valuenow={percent}
            aria-valuemin={0}
            aria-valuemax={100}
          >
            <div className="h-2 rounded-full bg-primary" style={{ width: `${percent}%` }} />
          </div>
          {comingSoon && <p className="text-xs text-muted-foreground">More detailed tracking is coming soon!</p>}
        </div>
      )}
    </WidgetCard>
  );
}

export function LessonsCard({
  slots,
  teacherName,
  onCancel,
  now,
}: {
  slots: UpcomingSlot[] | null;
  teacherName: string | null;
  onCancel: (slot: UpcomingSlot) => void;
  now: Date;
}) {
  return (
    <WidgetCard
      id="widget-upcoming-lessons"
      title="Upcoming Lessons"
      description="Your next few scheduled or requested sessions."
      loaded={slots !== null}
      action={
        <Button variant="outline" size="sm" asChild>
          <Link href="/booking">Manage</Link>
        </Button>
      }
    >
      <div className="max-h-[400px] overflow-y-auto">
        {!slots || slots.length === 0 ? (
          <p className="text-sm text-muted-foreground">No upcoming lessons.</p>
        ) : (
          <ul className="space-y-3">
            {slots.map((s) => (
              <li
                key={s.id}
                className="flex items-center justify-between gap-2 rounded-md border p-3"
                data-testid="upcoming-lesson"
              >
                <div>
                  <p className="text-sm font-medium">
                    {format(s.date.toDate(), "EEE, MMM d")} @ {s.startTime}-{s.endTime}
                  </p>
                  <p className="text-xs text-muted-foreground">With: {teacherName ?? "Your Teacher"}</p>
                  {s.bookingStatus === "request_declined" && (
                    <p className="text-xs text-destructive">Declined: {s.cancellationByTeacherNote || "No reason"}</p>
                  )}
                </div>
                <div className="flex items-center gap-2">
                  {s.bookingStatus === "confirmed" && <Badge className="bg-green-600 text-white">Confirmed</Badge>}
                  {s.bookingStatus === "pending_teacher_approval" && (
                    <Badge variant="outline" className="border-orange-500 text-orange-600">
                      Pending
                    </Badge>
                  )}
                  {s.bookingStatus === "confirmed" && startsAfter(s, now) && (
                    <Button size="sm" variant="outline" onClick={() => onCancel(s)}>
                      Cancel
                    </Button>
                  )}
                </div>
              </li>
            ))}
          </ul>
        )}
      </div>
    </WidgetCard>
  );
}

export function ActivityCard({ entries, uid }: { entries: FeedEntry[] | null; uid: string }) {
  return (
    <WidgetCard
      id="widget-student-activity"
      title="Your Activity"
      description="Recent actions related to your account."
      loaded={entries !== null}
    >
      <div className="max-h-[300px] overflow-y-auto">
        {!entries || entries.length === 0 ? (
          <p className="text-sm text-muted-foreground">No recent activity found.</p>
        ) : (
          <ul className="space-y-2">
            {entries.map((e) => (
              <li key={e.id} className="text-sm" data-testid="dashboard-activity">
                <p>{formatActivityDescription(e, "student", uid)}</p>
                <p className="text-xs text-muted-foreground">{formatActivityTime(e.timestamp)}</p>
              </li>
            ))}
          </ul>
        )}
      </div>
    </WidgetCard>
  );
}

export function StudentNewsCard({ items, teacherKnown }: { items: NewsEntry[] | null; teacherKnown: boolean }) {
  return (
    <WidgetCard
      id="widget-student-news"
      title="Studio News"
      description="Latest announcements from your teacher."
      loaded={teacherKnown && items !== null}
    >
      <div className="max-h-[400px] overflow-y-auto">
        {!teacherKnown ? (
          <p className="text-sm text-muted-foreground">Link with a teacher to see news.</p>
        ) : !items || items.length === 0 ? (
          <p className="text-sm text-muted-foreground">No news from your teacher yet.</p>
        ) : (
          <ul className="space-y-4">
            {items.map((item) => (
              <li key={item.id} className="border-b pb-3 last:border-0" data-testid="student-news-item">
                <p className="font-medium">{item.title}</p>
                <p className="text-xs text-muted-foreground">
                  {item.itemDate ? format(item.itemDate.toDate(), "MMM d, yyyy") : "Just now"}
                </p>
                <p className="mt-1 whitespace-pre-line text-sm">{item.content}</p>
              </li>
            ))}
          </ul>
        )}
      </div>
    </WidgetCard>
  );
}

export function LinkTeacherCard({ onLink }: { onLink: (teacherId: string) => Promise<void> }) {
  const [text, setText] = useState("");
  const [linking, setLinking] = useState(false);
  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    if (!text.trim() || linking) return;
    setLinking(true);
    try {
      await onLink(text);
    } finally {
      setLinking(false);
    }
  };
  return (
    <WidgetCard
      id="widget-link-teacher"
      title="Connect to Teacher"
      description="Enter your teacher's ID to share progress and book lessons."
      loaded
    >
      <form onSubmit={submit} className="space-y-3">
        <div className="space-y-1">
          <Label htmlFor="teacher-id-input">Teacher ID</Label>
          <Input
            id="teacher-id-input"
            placeholder="Enter Teacher ID"
            value={text}
            onChange={(e) => setText(e.target.value)}
            disabled={linking}
          />
        </div>
        <Button type="submit" className="w-full" disabled={linking || !text.trim()}>
          {linking && <Spinner className="h-4 w-4" />}
          Link Account
        </Button>
      </form>
    </WidgetCard>
  );
}
