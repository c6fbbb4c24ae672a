"use client";

// The root page: a spinner while the session loads or once someone is signed in (then on to /dashboard),
// otherwise the landing card with the sign-in and sign-up tabs.

import { useRouter } from "next/navigation";
import { Tabs } from "radix-ui";
import { useEffect, useState, type ReactNode } from "react";
import { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { FullScreenSpinner } from "@/ui/components/spinner";
import { UvoMark } from "@/ui/components/uvo_mark";
import { isNativePlatform } from "../platform";
import { useSession } from "../session_context";

type Tab = "signin" | "signup";

const TITLES: Record<Tab, [string, string]> = {
  signin: ["Welcome Back!", "Sign in to continue your musical journey."],
  signup: ["Create Your Account", "Join Uvo Studio to start learning."],
};

/** The forms and buttons of the sign-in screens, handed in by the route. */
export interface LandingSlots {
  signInForm: ReactNode;
  signUpForm: ReactNode;
  googleButton: ReactNode;
  appleButton: ReactNode;
}

export function LandingCard({ signInForm, signUpForm, googleButton, appleButton }: LandingSlots) {
  const [tab, setTab] = useState<Tab>("signin");
  const [title, description] = TITLES[tab];
  const [native, setNative] = useState(false);
  // The platform is known only in the browser; read it after hydration.
  // eslint-disable-next-line react-hooks/set-state-in-effect
  useEffect(() => setNative(isNativePlatform()), []);

  return (
    <div className="flex min-h-screen flex-col items-center justify-center gap-6 bg-background p-4">
      <div className="flex flex-col items-center gap-2 text-center">
        <UvoMark className="h-14 w-14" />
        <h1 className="font-headline text-4xl font-bold">Uvo Studio</h1>
        <p className="text-muted-foreground">Your personal space for music mastery.</p>
      </div>
      <Card className="w-full max-w-md">
        <Tabs.Root value={tab} onValueChange={(v) => setTab(v as Tab)}>
          <CardHeader>
            <CardTitle>{title}</CardTitle>
            <CardDescription>{description}</CardDescription>
            <Tabs.List className="mt-4 grid grid-cols-2 rounded-md bg-muted p-1" aria-label="Sign in or sign up">
              <Tabs.Trigger
                value="signin"
                className="rounded-sm px-3 py-1.5 text-sm font-medium data-[state=active]:bg-background data-[state=active]:shadow-sm"
              >
                Sign In
              </Tabs.Trigger>
              <Tabs.Trigger
                value="signup"
                className="rounded-sm px-3 py-1.5 text-sm font-medium data-[state=active]:bg-background data-[state=active]:shadow-sm"
              >
                Sign Up
              </Tabs.Trigger>
            </Tabs.List>
          </CardHeader>
          <CardContent>
            {/* Both forms stay mounted so switching tabs keeps what was typed. */}
            <Tabs.Content value="signin" forceMount className="data-[state=inactive]:hidden">
              {signInForm}
            </Tabs.Content>
            <Tabs.Content value="signup" forceMount className="data-[state=inactive]:hidden">
              {signUpForm}
            </Tabs.Content>
            <div className="my-4 flex items-center gap-3 text-xs text-muted-foreground">
              <span className="h-px flex-1 bg-border" />
              Or
              <span className="h-px flex-1 bg-border" />
            </div>
            <div className="flex flex-col gap-2">
              {googleButton}
              {native ? appleButton : null}
            </div>
          </CardContent>
          <CardFooter className="justify-center text-xs text-muted-foreground">
            <span suppressHydrationWarning>© {new Date().getFullYear()} Uvo Studio</span>
          </CardFooter>
        </Tabs.Root>
      </Card>
    </div>
  );
}

export function RootScreen(slots: LandingSlots) {
  const { user, loading } = useSession();
  const router = useRouter();
  // The full-page spinner waits only for the first session state; later operations keep the forms mounted.
  const [sessionKnown, setSessionKnown] = useState(!loading);
  if (!loading && !sessionKnown) setSessionKnown(true);

  useEffect(() => {
    if (!loading && user) router.replace("/dashboard");
  }, [loading, user, router]);

  if (!sessionKnown || user) return <FullScreenSpinner />;
  return <LandingCard {...slots} />;
}
