"use client";

// The practice hub of a student linked to a teacher: welcome card, first-steps checklist, tour and widgets.
// The view holds every listener, so all widgets start loading together when it opens.

import { useEffect, useMemo, useState } from "react";
import {
  listenActivity,
  listenLinkedTeacher,
  listenSongs,
  listenStudentSlots,
  readTeacherName,
  type SlotRow,
} from "@/data/dashboard/dashboard_queries";
import type { FeedEntry } from "@/data/activity/feeds";
import { MASTERY_LEVELS } from "@/data/coins/mastery_levels";
import { featureEnabled } from "@/data/defaults";
import { listenNews, type NewsEntry } from "@/data/news/news_store";
import type { SongItem } from "@/data/songs/song_doc";
import type { DashboardWidgetPreferences } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Checklist, Tour, useSound, WelcomeCard, type TourDefinition } from "@/ui/student/engagement";
import { CancelRequestDialog } from "./cancel_request_dialog";
import { CustomizeDialog } from "./customize_dialog";
import { mergeActivity, selectUpcoming, type UpcomingSlot } from "./dashboard_lists";
import { ActivityCard, LessonsCard, ProgressCard, RewardsCard, SongsCard, StudentNewsCard } from "./student_cards";
import { useWidgetLayout } from "./use_widget_layout";
import { WidgetGrid } from "./widget_grid";
import { LINKED_STUDENT_WIDGETS } from "./widgets";
import type { StudentSelf } from "./student_self";

const TOUR: TourDefinition = {
  id: "uvo-show-me-around",
  title: "Show me around",
  description: "A quick tour of your practice hub.",
  steps: [
    {
      target: "dash-welcome",
      title: "This is home",
      body: "Your practice hub — songs, lessons, progress and rewards all live here.",
    },
    {
      target: "dash-checklist",
      title: "Your first mile",
      body: "Three quick steps to get you playing. Tick them off as you go.",
    },
    {
      target: "nav-/dashboard",
      title: "Find your way",
      body: "Jump between your songs, lessons and resources from the sidebar anytime.",
    },
  ],
};

/** The current time, moved on every minute (confirmed lessons leave the list once they start). */
function useMinuteClock(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const t = setInterval(() => setNow(new Date()), 60_000);
    return () => clearInterval(t);
  }, []);
  return now;
}

export function LinkedStudentView({ self }: { self: StudentSelf }) {
  const { uid } = self;
  const now = useMinuteClock();
  const sound = useSound();
  const [teacherUid, setTeacherUid] = useState<string | null>(null);
  const [teacherName, setTeacherName] = useState<string | null>(null);
  const [recentSongs, setRecentSongs] = useState<SongItem[] | null>(null);
  const [allSongs, setAllSongs] = useState<SongItem[] | null>(null);
  const [slots, setSlots] = useState<{ teacherUid: string; rows: SlotRow[] } | null>(null);
  const [targeted, setTargeted] = useState<FeedEntry[] | null>(null);
  const [own, setOwn] = useState<FeedEntry[] | null>(null);
  const [news, setNews] = useState<{ teacherUid: string; items: NewsEntry[] } | null>(null);
  const [cancelling, setCancelling] = useState<UpcomingSlot | null>(null);
  const [tourOpen, setTourOpen] = useState(false);
  const [customizing, setCustomizing] = useState(false);
  const bookingEnabled = featureEnabled(self.preferences, "bookingEnabled");
  const { widgets, toggle } = useWidgetLayout(
    uid,
    "dashboardWidgetPreferences",
    LINKED_STUDENT_WIDGETS,
    self.preferences?.dashboardWidgetPreferences as Partial<DashboardWidgetPreferences> | undefined,
  );

  // The link, the songs and the activity start at once.
  useEffect(() => {
    const stops = [
      listenLinkedTeacher(
        uid,
        (t) => setTeacherUid(t || null),
        (e) => console.error("Error fetching teacher link:", e),
      ),
      listenSongs(uid, 3, setRecentSongs, (e) => console.error("Error fetching songs:", e)),
      listenSongs(uid, null, setAllSongs, (e) => console.error("Error fetching song progress:", e)),
      listenActivity("targetStudentUid", uid, setTargeted, (e) => console.error("Error fetching activity:", e)),
      listenActivity("actorUid", uid, setOwn, (e) => console.error("Error fetching activity:", e)),
    ];
    return () => stops.forEach((stop) => stop());
  }, [uid]);

  // The teacher's name, lessons and news follow the teacher uid.
  useEffect(() => {
    if (!teacherUid) return;
    let current = true;
    readTeacherName(teacherUid)
      .then((name) => current && setTeacherName(name))
      .catch((e: unknown) => console.error("Error fetching teacher name:", e));
    const stops = [
      listenNews(
        teacherUid,
        5,
        (items) => setNews({ teacherUid, items }),
        (e) => console.error("Error fetching news items:", e),
      ),
      listenStudentSlots(
        teacherUid,
        uid,
        (rows) => setSlots({ teacherUid, rows }),
        (e) => console.error("Error fetching upcoming lessons:", e),
      ),
    ];
    return () => {
      current = false;
      stops.forEach((stop) => stop());
    };
  }, [teacherUid, uid]);

  const upcoming = useMemo(
    () => (slots && slots.teacherUid === teacherUid ? selectUpcoming(slots.rows as UpcomingSlot[], now) : null),
    [slots, teacherUid, now],
  );
  const activity = useMemo(() => (targeted && own ? mergeActivity(targeted, own) : null), [targeted, own]);
  const newsItems = news && news.teacherUid === teacherUid ? news.items : null;

  const displayName = self.displayName || "Student";
  const firstWord = (self.displayName ?? "").trim().split(/\s+/)[0] || "musician";
  const shownTeacher = teacherUid ? teacherName : null;

  const render = (id: string) => {
    switch (id) {
      case "rewards":
        return (
          <RewardsCard
            id="widget-student-rewards"
            levels={MASTERY_LEVELS}
            loading={self.loading}
            breakdown={self.coinBreakdown}
            balance={self.coins}
            description="Your mastery level and coin balance."
            showStore
          />
        );
      case "songs":
        return (
          <SongsCard
            id="widget-student-songs"
            songs={recentSongs}
            description="Your 3 most recently updated songs."
            empty="No songs assigned yet."
            viewAll
          />
        );
      case "progress":
        return (
          <ProgressCard
            id="widget-learning-progress"
            songs={allSongs}
            description="Summary of your song learning status."
            comingSoon
          />
        );
      case "lessons":
        return bookingEnabled ? (
          <LessonsCard slots={upcoming?.shown ?? null} teacherName={shownTeacher} onCancel={setCancelling} now={now} />
        ) : null;
      case "activity":
        return <ActivityCard entries={activity} uid={uid} />;
      case "studentNews":
        return <StudentNewsCard items={newsItems} teacherKnown={!!teacherUid} />;
      default:
        return null;
    }
  };

  return (
    <div className="space-y-6">
      <div data-tour-id="dash-welcome" className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="font-headline text-3xl font-bold">Welcome, {displayName}!</h1>
          <p className="text-muted-foreground">Your music journey with {shownTeacher ?? "your teacher"}.</p>
        </div>
        <div className="flex gap-2">
          <Button variant="outline" onClick={() => setTourOpen(true)}>
            Show me around
          </Button>
          <Button variant="outline" onClick={() => setCustomizing(true)}>
            Customize
          </Button>
        </div>
      </div>
      <WelcomeCard
        id="uvo-student-home"
        title={`Welcome to your practice hub, ${firstWord}!`}
        body="This is home base — track the songs you're learning, book lessons with your teacher, and watch your progress grow. Here's a quick way to get rolling:"
        nextStep={{ label: "Add your first song", href: "/songs" }}
      />
      <div data-tour-id="dash-checklist">
        <Checklist
          id="uvo-first-mile"
          title="Your first mile"
          completionMoment="capability-unlocked"
          completionMessage="You're all set up — now the real fun begins. Keep making music!"
          onComplete={() => sound.playComplete()}
          steps={[
            {
              id: "linked",
              label: "Connect with your teacher",
              done: !!teacherUid,
              hint: shownTeacher ? `Linked with ${shownTeacher}` : undefined,
            },
            {
              id: "first-song",
              label: "Add your first song",
              done: (allSongs?.length ?? 0) > 0,
              hint: "Start tracking a song you're learning",
              action: { label: "Add a song", href: "/songs" },
            },
            {
              id: "first-lesson",
              label: "Book your first lesson",
              done: (upcoming?.kept.length ?? 0) > 0,
              hint: "Pick a slot from your teacher's calendar",
              action: { label: "Book", href: "/booking" },
            },
          ]}
        />
      </div>
      <WidgetGrid widgets={widgets} render={render} columns="student" />
      <Tour tour={TOUR} open={tourOpen} onClose={() => setTourOpen(false)} />
      <CustomizeDialog
        open={customizing}
        onOpenChange={setCustomizing}
        description="Select which widgets to display."
        widgets={widgets}
        onToggle={toggle}
      />
      <CancelRequestDialog
        slot={cancelling}
        teacherUid={teacherUid ?? ""}
        studentUid={uid}
        onClose={() => setCancelling(null)}
      />
    </div>
  );
}
