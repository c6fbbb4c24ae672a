import type { NextConfig } from "next";

// The UI is a fully static export: the desktop shell embeds `out/` and the
// backend server serves the same folder as the hosted web app.
const nextConfig: NextConfig = {
  output: "export",
  trailingSlash: true,
  images: { unoptimized: true },
  reactStrictMode: true,
  // A fixed build id: an unchanged UI exports byte-identical files, so the shell's embedded copy of out/
  // (and everything built from it) is rebuilt only when the UI really changed.
  generateBuildId: async () => "uvo-studio",
  // The export type-checks the shipped code only; tests are type-checked by `npm run typecheck`.
  typescript: { tsconfigPath: "tsconfig.build.json" },
};

export default nextConfig;
