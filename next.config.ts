import type { NextConfig } from "next";

// The UI is a fully static export: the desktop shell embeds `out/` and the
// backend server serves the same folder as the hosted web app.
const nextConfig: NextConfig = {
  output: "export",
  trailingSlash: true,
  images: { unoptimized: true },
  reactStrictMode: true,
  // The export type-checks the shipped code only; tests are type-checked by `npm run typecheck`.
  typescript: { tsconfigPath: "tsconfig.build.json" },
};

export default nextConfig;
