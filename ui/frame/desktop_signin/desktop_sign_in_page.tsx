"use client";

// The hosted web app's `/auth/desktop` page, opened by the desktop program in the system browser: signs in
// with the provider's popup, signs the browser out again, and sends the tokens back to the program.

import { AlertTriangle, CheckCircle2 } from "lucide-react";
import { useSearchParams } from "next/navigation";
import { Suspense, useState } from "react";
import { GoogleAuthProvider, OAuthProvider, signInWithPopup, signOut } from "@/backend/sdk/auth";
import { auth } from "@/data/backend/auth";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { FullScreenSpinner, Spinner } from "@/ui/components/spinner";
import { UvoMark } from "@/ui/components/uvo_mark";
import {
  FAILED_MESSAGE,
  WRONG_REDIRECT_MESSAGE,
  errorMessage,
  isCancelledPopup,
  isRedirectAllowed,
  pageProvider,
  providerDisplayName,
  returnAddress,
  type AnswerFields,
} from "./desktop_page_logic";
import type { HandOffProvider } from "./hand_off";

type PageState = "idle" | "working" | "done" | "error";

function popupProvider(provider: HandOffProvider) {
  if (provider === "apple") return new OAuthProvider("apple.com").addScope("email").addScope("name");
  return new GoogleAuthProvider().addScope("email").addScope("profile");
}

/** Signs in with the popup and ends the browser's session at once; completes with the provider's tokens. */
async function popupTokens(provider: HandOffProvider) {
  const result = await signInWithPopup(auth, popupProvider(provider));
  const credential =
    provider === "apple" ? OAuthProvider.credentialFromResult(result) : GoogleAuthProvider.credentialFromResult(result);
  try {
    await signOut(auth);
  } catch {
    // No session must stay in the browser, but a failed sign-out does not spoil the answer.
  }
  return { idToken: credential?.idToken, accessToken: credential?.accessToken };
}

function DesktopSignInCard() {
  const params = useSearchParams();
  const provider = pageProvider(params.get("provider"));
  const redirect = params.get("redirect") ?? "";
  const state = params.get("state") ?? "";
  const name = providerDisplayName(provider);
  const [pageState, setPageState] = useState<PageState>("idle");
  const [message, setMessage] = useState("");

  const sendBack = (fields: AnswerFields) => {
    if (!isRedirectAllowed(redirect)) {
      setPageState("error");
      setMessage(WRONG_REDIRECT_MESSAGE);
      return;
    }
    window.location.href = returnAddress(redirect, fields, state);
  };

  const start = async () => {
    setPageState("working");
    setMessage("");
    try {
      const tokens = await popupTokens(provider);
      if (!tokens.idToken) throw new Error(name + " did not return a credential.");
      setPageState("done");
      sendBack({ provider, idToken: tokens.idToken, accessToken: tokens.accessToken });
    } catch (error) {
      const text = errorMessage(error);
      setPageState("error");
      setMessage(text || FAILED_MESSAGE);
      if (!isCancelledPopup(error)) sendBack({ error: text || "sign_in_failed" });
    }
  };

  const done = pageState === "done";
  return (
    <Card className="w-full max-w-md text-center">
      <CardHeader className="items-center">
        <UvoMark className="mx-auto h-12 w-12" />
        <CardTitle>Sign in to Uvo Studio</CardTitle>
        <CardDescription>
          {done
            ? "Returning you to the desktop app…"
            : "Continue with " + name + " to finish signing in to the desktop app."}
        </CardDescription>
      </CardHeader>
      <CardContent className="grid gap-3">
        {done ? (
          <p className="flex items-center justify-center gap-2 text-sm">
            <CheckCircle2 className="h-5 w-5 text-success" aria-hidden />
            You can close this tab.
          </p>
        ) : (
          <Button className="w-full" disabled={pageState === "working"} onClick={start}>
            {pageState === "working" ? <Spinner className="text-primary-foreground" /> : null}
            {"Continue with " + name}
          </Button>
        )}
        {pageState === "error" && message ? (
          <p role="alert" className="flex items-center justify-center gap-2 text-sm text-destructive">
            <AlertTriangle className="h-4 w-4 shrink-0" aria-hidden />
            {message}
          </p>
        ) : null}
      </CardContent>
    </Card>
  );
}

export function DesktopSignInPage() {
  return (
    <main className="flex min-h-screen items-center justify-center bg-background p-4">
      <Suspense fallback={<FullScreenSpinner />}>
        <DesktopSignInCard />
      </Suspense>
    </main>
  );
}
