import type { Metadata } from "next";
import { NewsRoute } from "@/ui/teacher/news/news_route";

export const metadata: Metadata = { title: "Manage News" };

export default function Page() {
  return <NewsRoute />;
}
