import type { Metadata } from "next";
import { SongsRoute } from "@/ui/student/songs/songs_route";

export const metadata: Metadata = { title: "My Songs" };

export default function Page() {
  return <SongsRoute />;
}
