import type { Metadata } from "next";
import { PackagesRoute } from "@/ui/lessons/packages/packages_route";

export const metadata: Metadata = { title: "Packages" };

export default function Page() {
  return <PackagesRoute />;
}
