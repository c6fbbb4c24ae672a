// The page head shared by every route.

import type { Metadata, Viewport } from "next";
import { settings } from "@/data/config";

const TITLE = "Uvo Studio - Master Your Music";
const DESCRIPTION =
  "The ultimate platform for music students and teachers. Effortlessly track progress, manage lessons, discover resources, and ignite musical passion with Uvo Studio.";

export const rootMetadata: Metadata = {
  metadataBase: new URL(settings.websiteUrl),
  title: TITLE,
  description: DESCRIPTION,
  applicationName: "Uvo Studio",
  manifest: "/manifest.json",
  icons: { icon: "/favicon.ico", apple: "/apple-touch-icon.png" },
  keywords: [
    "music lessons",
    "music teacher",
    "music student",
    "practice tracker",
    "song list",
    "lesson booking",
    "Uvo Studio",
  ],
  openGraph: {
    type: "website",
    url: settings.websiteUrl,
    siteName: "Uvo Studio",
    title: TITLE,
    description: DESCRIPTION,
    images: [{ url: "/icon-512.png", width: 512, height: 512, alt: "Uvo Studio Logo" }],
  },
  twitter: {
    card: "summary_large_image",
    title: TITLE,
    description: DESCRIPTION,
    images: [{ url: "/icon-512.png", alt: "Uvo Studio Logo" }],
  },
};

export const rootViewport: Viewport = {
  themeColor: "#f27052",
  colorScheme: "light dark",
};

/** Structured data for the organisation and the web site. */
export const structuredData = JSON.stringify([
  {
    "@context": "https://schema.org",
    "@type": "Organization",
    name: "Uvo Studio",
    url: settings.websiteUrl,
    logo: new URL("/icon-512.png", settings.websiteUrl).toString(),
  },
  {
    "@context": "https://schema.org",
    "@type": "WebSite",
    name: "Uvo Studio",
    url: settings.websiteUrl,
    description: DESCRIPTION,
  },
]);
