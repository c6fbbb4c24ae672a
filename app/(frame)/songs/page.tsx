import type { Metadata } from "next";
import { SongsScreen } from "@/ui/student/songs/songs_screen";

export const metadata: Metadata = { title: "My Songs" };

export default function Page() {
  return <SongsScreen />;
}
