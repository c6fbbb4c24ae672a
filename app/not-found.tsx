import type { Metadata } from "next";
import { NotFoundScreen } from "@/ui/frame/pages/not_found";

export const metadata: Metadata = { title: "404: This page could not be found." };

export default function NotFound() {
  return <NotFoundScreen />;
}
