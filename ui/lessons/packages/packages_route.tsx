"use client";

// `/teacher/packages`: the screen's code is fetched after the page's first load.
import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const PackagesRoute = dynamic(() => import("./packages_screen").then((m) => m.PackagesScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
