import type { Metadata } from "next";
import { NotesRoute } from "@/ui/student/notes/notes_route";

export const metadata: Metadata = { title: "My Notes" };

export default function Page() {
  return <NotesRoute />;
}
