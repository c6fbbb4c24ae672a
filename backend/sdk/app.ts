// The app object every other SDK module is created from: the deployment's configuration and the origin
// of uvo-backend. One app per page, reused when the module graph is evaluated again (hot reload).

export interface AppOptions {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket?: string;
  messagingSenderId?: string;
  appId?: string;
  measurementId?: string;
  /** Where uvo-backend answers, e.g. "http://127.0.0.1:8790"; defaults to http://<authDomain>. */
  backendOrigin?: string;
}

export interface App {
  readonly name: string;
  readonly options: AppOptions;
  /** Origin of uvo-backend without a trailing slash. */
  readonly backendOrigin: string;
}

const DEFAULT_NAME = "[DEFAULT]";
const registry = new Map<string, App>();

/** Creates the app for `options`; a second call with the same name returns the existing app. */
export function initializeApp(options: AppOptions, name: string = DEFAULT_NAME): App {
  const existing = registry.get(name);
  if (existing) return existing;
  const origin = options.backendOrigin?.trim() || `http://${options.authDomain}`;
  const app: App = Object.freeze({ name, options: { ...options }, backendOrigin: origin.replace(/\/+$/, "") });
  registry.set(name, app);
  return app;
}

/** Every app created in this page. */
export function getApps(): App[] {
  return [...registry.values()];
}

/** The app named `name`; throws when it has not been created. */
export function getApp(name: string = DEFAULT_NAME): App {
  const app = registry.get(name);
  if (!app) throw new Error(`No app named "${name}" has been created: call initializeApp first.`);
  return app;
}

/** Forgets an app (tests only). */
export function deleteApp(app: App): void {
  registry.delete(app.name);
}
