"use client";

// The login screen `/auth/login`: Sign In and Sign Up tabs (the `action` query parameter chooses), the social
// buttons, and a spinner while the session loads or once someone is signed in (then on to /dashboard).

import { Music } from "lucide-react";
import Link from "next/link";
import { useRouter, useSearchParams } from "next/navigation";
import { Tabs } from "radix-ui";
import { Suspense, useEffect, useState } from "react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { FullScreenSpinner, Spinner } from "@/ui/components/spinner";
import { isNativePlatform } from "@/ui/frame";
import { useAuth } from "../session_layer/auth_context";
import { SignInForm } from "./sign_in_form";
import { SignUpForm } from "./sign_up_form";
import { SocialButton } from "./social_button";

type Tab = "signin" | "signup";

const HEADINGS: Record<Tab, { title: string; description: string }> = {
  signin: { title: "Welcome Back!", description: "Sign in to continue your musical journey." },
  signup: { title: "Create Your Account", description: "Join Uvo Studio to start learning." },
};

export function tabForAction(action: string | null): Tab {
  return action === "signup" ? "signup" : "signin";
}

const TAB_TRIGGER =
  "rounded-sm px-3 py-1.5 text-sm font-medium data-[state=active]:bg-background data-[state=active]:shadow-sm";

function LoginCard() {
  const action = useSearchParams().get("action");
  const [tab, setTab] = useState<Tab>(tabForAction(action));
  const [seenAction, setSeenAction] = useState(action);
  if (action !== seenAction) {
    // The tab follows later changes of the query parameter.
    setSeenAction(action);
    setTab(tabForAction(action));
  }
  const [native, setNative] = useState(false);
  // The platform is known only in the window; read it after hydration.
  // eslint-disable-next-line react-hooks/set-state-in-effect
  useEffect(() => setNative(isNativePlatform()), []);
  const heading = HEADINGS[tab];

  return (
    <Card className="w-full max-w-md shadow-xl">
      <Tabs.Root value={tab} onValueChange={(v) => setTab(v as Tab)}>
        <CardHeader className="text-center">
          <CardTitle>{heading.title}</CardTitle>
          <CardDescription>{heading.description}</CardDescription>
          <Tabs.List className="mt-4 grid grid-cols-2 rounded-md bg-muted p-1">
            <Tabs.Trigger value="signin" className={TAB_TRIGGER}>
              Sign In
            </Tabs.Trigger>
            <Tabs.Trigger value="signup" className={TAB_TRIGGER}>
              Sign Up
            </Tabs.Trigger>
          </Tabs.List>
        </CardHeader>
        <CardContent>
          {/* Both forms stay mounted so switching tabs keeps what was typed. */}
          <Tabs.Content value="signin" forceMount className="data-[state=inactive]:hidden">
            <SignInForm />
          </Tabs.Content>
          <Tabs.Content value="signup" forceMount className="data-[state=inactive]:hidden">
            <SignUpForm />
          </Tabs.Content>
          <div className="my-4 flex items-center gap-3 text-xs text-muted-foreground">
            <span className="h-px flex-1 bg-border" />
            Or
            <span className="h-px flex-1 bg-border" />
          </div>
          <div className="grid gap-2">
            <SocialButton provider="google" />
            {native ? <SocialButton provider="apple" /> : null}
          </div>
        </CardContent>
      </Tabs.Root>
    </Card>
  );
}

function CardSpinner() {
  return (
    <div className="flex w-full max-w-md justify-center py-16">
      <Spinner className="h-8 w-8" />
    </div>
  );
}

export function LoginScreen() {
  const { user, loading } = useAuth();
  const router = useRouter();
  // The full-page spinner waits only for the first session state. Later operations (a sign-in, a sign-up) keep
  // the card mounted, its fields disabled, so that a failure leaves the tab, the typed values and the errors.
  const [sessionKnown, setSessionKnown] = useState(!loading);
  if (!loading && !sessionKnown) setSessionKnown(true);

  useEffect(() => {
    if (!loading && user) router.replace("/dashboard");
  }, [loading, user, router]);

  if (!sessionKnown || user) return <FullScreenSpinner />;
  return (
    <div className="flex min-h-screen flex-col items-center justify-center gap-6 bg-gradient-to-br from-primary/10 via-background to-accent/10 p-4">
      <Link href="/" className="flex flex-col items-center gap-2 text-center">
        <Music className="h-12 w-12 text-primary" aria-hidden />
        <h1 className="font-headline text-4xl font-bold">Uvo Studio</h1>
        <p className="text-muted-foreground">Your personal space for music mastery.</p>
      </Link>
      <Suspense fallback={<CardSpinner />}>
        <LoginCard />
      </Suspense>
      <footer className="flex flex-col items-center gap-1 text-xs text-muted-foreground">
        <span suppressHydrationWarning>© {new Date().getFullYear()} Uvo Studio. All rights reserved.</span>
        <Link href="/#features" className="underline-offset-4 hover:underline">
          Features
        </Link>
      </footer>
    </div>
  );
}
