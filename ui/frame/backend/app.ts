// The backend app, created once when the UI's code first loads. A deployment without its required
// configuration stops here with the configuration error: no screen can load.

import { getApp, getApps, initializeApp, type App } from "@/backend/sdk/app";
import { assertBackendConfig, readBackendConfig, settings } from "../config";

const config = assertBackendConfig(readBackendConfig());

export const app: App =
  getApps().length > 0 ? getApp() : initializeApp({ ...config, backendOrigin: settings.backendOrigin || undefined });
