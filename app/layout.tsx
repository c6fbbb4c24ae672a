import "@fontsource/inter/300.css";
import "@fontsource/inter/400.css";
import "@fontsource/inter/500.css";
import "@fontsource/inter/600.css";
import "@fontsource/inter/700.css";
import "./globals.css";
import { themeScript } from "@/ui/frame/appearance/theme_script";
import { AnalyticsTags, ErrorReporting, ProductAnalytics } from "@/ui/root/analytics";
import { rootMetadata, rootViewport, structuredData } from "@/ui/root/metadata";
import { RootProviders } from "@/ui/root/root_providers";

export const metadata = rootMetadata;
export const viewport = rootViewport;

export default function RootLayout({ children }: Readonly<{ children: React.ReactNode }>) {
  return (
    <html lang="en" suppressHydrationWarning>
      <head>
        <script dangerouslySetInnerHTML={{ __html: themeScript }} />
        <script type="application/ld+json" dangerouslySetInnerHTML={{ __html: structuredData }} />
      </head>
      <body className="antialiased">
        <ErrorReporting />
        <ProductAnalytics />
        <AnalyticsTags />
        <RootProviders>{children}</RootProviders>
      </body>
    </html>
  );
}
