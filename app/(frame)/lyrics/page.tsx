import type { Metadata } from "next";
import { LyricsRoute } from "@/ui/student/lyrics/lyrics_route";

export const metadata: Metadata = { title: "AI Lyric Tool" };

export default function Page() {
  return <LyricsRoute />;
}
