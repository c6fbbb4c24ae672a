// Build-time settings of the UI. Next.js replaces each `process.env.NEXT_PUBLIC_…` read below with its value
// at build time, so every read must be written out literally.

export interface BackendConfig {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  measurementId: string;
}

export const CONFIG_MISSING_MESSAGE =
  "Firebase configuration is missing. Ensure NEXT_PUBLIC_FIREBASE_API_KEY, NEXT_PUBLIC_FIREBASE_AUTH_DOMAIN and NEXT_PUBLIC_FIREBASE_PROJECT_ID are set (copy .env.example to .env at the repo root).";

export function readBackendConfig(): BackendConfig {
  return {
    apiKey: process.env.NEXT_PUBLIC_FIREBASE_API_KEY ?? "",
    authDomain: process.env.NEXT_PUBLIC_FIREBASE_AUTH_DOMAIN ?? "",
    projectId: process.env.NEXT_PUBLIC_FIREBASE_PROJECT_ID ?? "",
    storageBucket: process.env.NEXT_PUBLIC_FIREBASE_STORAGE_BUCKET ?? "",
    messagingSenderId: process.env.NEXT_PUBLIC_FIREBASE_MESSAGING_SENDER_ID ?? "",
    appId: process.env.NEXT_PUBLIC_FIREBASE_APP_ID ?? "",
    measurementId: process.env.NEXT_PUBLIC_FIREBASE_MEASUREMENT_ID ?? "",
  };
}

/** Throws the configuration error when a required key is empty. */
export function assertBackendConfig(config: BackendConfig): BackendConfig {
  if (!config.apiKey || !config.authDomain || !config.projectId) throw new Error(CONFIG_MISSING_MESSAGE);
  return config;
}

/** Other deployment settings the frame uses. */
export const settings = {
  backendOrigin: process.env.NEXT_PUBLIC_BACKEND_ORIGIN ?? "",
  adminEmail: process.env.NEXT_PUBLIC_ADMIN_EMAIL ?? "",
  webAppUrl: process.env.NEXT_PUBLIC_WEB_APP_URL ?? "",
  websiteUrl: process.env.NEXT_PUBLIC_WEBSITE_URL || "https://uvostudio.com",
  supportUrl: process.env.NEXT_PUBLIC_SUPPORT_URL || "https://uvostudio.com/support",
  supportEmail: process.env.NEXT_PUBLIC_SUPPORT_EMAIL || "support@uvostudio.com",
  posthogKey: process.env.NEXT_PUBLIC_POSTHOG_KEY ?? "",
  posthogHost: process.env.NEXT_PUBLIC_POSTHOG_HOST || "https://eu.i.posthog.com",
  gaId: process.env.NEXT_PUBLIC_GA_ID ?? "",
  clarityId: process.env.NEXT_PUBLIC_CLARITY_ID ?? "",
  sentryDsn: process.env.NEXT_PUBLIC_SENTRY_DSN ?? "",
  sentryEnv: process.env.NEXT_PUBLIC_SENTRY_ENV || "production",
} as const;
