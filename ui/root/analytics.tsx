"use client";

// Product analytics, error reporting and the two tag scripts. Each starts only when its setting is present;
// the client libraries are fetched only then, so a deployment without them loads none of their code.

import Script from "next/script";
import { useEffect } from "react";
import { settings } from "@/data/config";

let posthogStarted = false;

/** PostHog: started once per page, with the property app = "redovivid" on every event. A failure is ignored. */
function startProductAnalytics(): void {
  if (typeof window === "undefined" || !settings.posthogKey || posthogStarted) return;
  posthogStarted = true;
  import("posthog-js")
    .then(({ default: posthog }) => {
      posthog.init(settings.posthogKey, {
        api_host: settings.posthogHost,
        person_profiles: "identified_only",
        capture_pageview: "history_change",
        capture_pageleave: true,
        autocapture: true,
      });
      posthog.register({ app: "redovivid" });
    })
    .catch(() => {
      // Analytics never stops the UI.
    });
}

// Started when this module loads in the browser, before the first render.
startProductAnalytics();

/** Keeps product analytics part of the root layout; the start itself happens at module load. */
export function ProductAnalytics() {
  useEffect(startProductAnalytics, []);
  return null;
}

/** Sentry: loaded on first render when a DSN is set; unmounting before it loads cancels the start. */
export function ErrorReporting() {
  useEffect(() => {
    if (!settings.sentryDsn) return;
    let cancelled = false;
    import("@sentry/browser")
      .then((Sentry) => {
        if (cancelled) return;
        Sentry.init({
          dsn: settings.sentryDsn,
          environment: settings.sentryEnv,
          tracesSampleRate: 0.1,
          replaysSessionSampleRate: 0,
          replaysOnErrorSampleRate: 1,
        });
      })
      .catch(() => {});
    return () => {
      cancelled = true;
    };
  }, []);
  return null;
}

/** Google Analytics 4 and Microsoft Clarity, loaded after the page becomes interactive. */
export function AnalyticsTags() {
  return (
    <>
      {settings.gaId ? (
        <>
          <Script
            src={`https://www.googletagmanager.com/gtag/js?id=${encodeURIComponent(settings.gaId)}`}
            strategy="afterInteractive"
          />
          <Script id="ga4-config" strategy="afterInteractive">
            {`window.dataLayer=window.dataLayer||[];function gtag(){dataLayer.push(arguments);}gtag('js',new Date());gtag('config',${JSON.stringify(settings.gaId)});`}
          </Script>
        </>
      ) : null}
      {settings.clarityId ? (
        <Script id="clarity" strategy="afterInteractive">
          {`(function(c,l,a,r,i,t,y){c[a]=c[a]||function(){(c[a].q=c[a].q||[]).push(arguments)};t=l.createElement(r);t.async=1;t.src="https://www.clarity.ms/tag/"+i;y=l.getElementsByTagName(r)[0];y.parentNode.insertBefore(t,y);})(window,document,"clarity","script",${JSON.stringify(settings.clarityId)});`}
        </Script>
      ) : null}
    </>
  );
}
