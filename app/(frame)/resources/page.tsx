import type { Metadata } from "next";
import { ResourcesRoute } from "@/ui/student/resources/resources_route";

export const metadata: Metadata = { title: "Resources" };

export default function Page() {
  return <ResourcesRoute />;
}
