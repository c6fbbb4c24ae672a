// The backend app, created once when the UI's code first loads. A deployment without its required
// configuration stops here with the configuration error: no screen can load.

import { getApp, getApps, initializeApp, type App } from "@/backend/sdk/app";
import { assertBackendConfig, readBackendConfig, settings } from "@/data/config";
import { resolveBackendOrigin } from "./origin";

const config = assertBackendConfig(readBackendConfig());

const backendOrigin = resolveBackendOrigin(
  typeof window === "undefined" ? undefined : window.location,
  settings.backendOrigin,
  process.env.NODE_ENV === "development",
);

export const app: App = getApps().length > 0 ? getApp() : initializeApp({ ...config, backendOrigin });
