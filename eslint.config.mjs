import nextVitals from "eslint-config-next/core-web-vitals";
import nextTs from "eslint-config-next/typescript";

// The web UI's layers import one way only: app/ → ui/root/ → the screen areas (ui/frame, ui/identity, …) →
// ui/components/ and data/ → backend/sdk/. Between areas only each area's public entries are imported.
const AREAS = ["frame", "identity", "student", "lessons", "teacher"];
/** What each area offers the other areas (relative to its folder); everything else in it is its own. */
const AREA_ENTRIES = {
  frame: ["./index.ts", "./desktop_signin/sign_in_with_desktop_browser.ts"],
  identity: ["./index.ts", "./profile/index.ts"],
  // The engagement kit is shared by every area; the Songs screen shares its board, table and dialog.
  student: ["./index.ts", "./engagement/index.ts", "./songs/index.ts"],
  // The packages card and the credit ledger are shared with the profile screens.
  lessons: ["./index.ts", "./packages/index.ts"],
  teacher: ["./index.ts"],
};
const areaDirs = AREAS.map((a) => `./ui/${a}`);

const layerZones = [
  {
    target: ["./data", "./backend/sdk"],
    from: ["./ui", "./app"],
    message: "data/ and backend/sdk/ sit below the screens: they never import ui/ or app/.",
  },
  {
    target: "./backend/sdk",
    from: "./data",
    message: "backend/sdk/ is the lowest layer: it does not import data/.",
  },
  {
    target: "./ui/components",
    from: [...areaDirs, "./ui/root", "./app"],
    message: "ui/components/ holds primitives: they import no screen, composition or route.",
  },
  {
    target: [...areaDirs, "./ui/components", "./data", "./backend/sdk"],
    from: ["./ui/root", "./app"],
    message: "ui/root/ and app/ compose the screens: nothing below them imports them.",
  },
];

const areaZones = AREAS.flatMap((area) =>
  AREAS.filter((other) => other !== area).map((other) => ({
    target: `./ui/${area}`,
    from: `./ui/${other}`,
    except: AREA_ENTRIES[other],
    message: `ui/${area} may import ui/${other} only through its public entries (${AREA_ENTRIES[other].join(", ")}).`,
  })),
);

const config = [
  ...nextVitals,
  ...nextTs,
  { ignores: ["node_modules/**", ".next/**", "out/**", "build/**", "next-env.d.ts", "test-results/**", "playwright-report/**"] },
  {
    files: ["**/*.{ts,tsx}"],
    rules: { "import/no-restricted-paths": ["error", { zones: layerZones }] },
  },
  {
    // Screens of one area use another area's public entries only; tests may look inside to observe.
    files: ["ui/**/*.{ts,tsx}"],
    ignores: ["**/*.test.ts", "**/*.test.tsx"],
    rules: { "import/no-restricted-paths": ["error", { zones: [...layerZones, ...areaZones] }] },
  },
];

export default config;
