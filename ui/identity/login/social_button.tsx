"use client";

// "Sign in with Google" / "Sign in with Apple": disabled with a spinner in place of the mark while the call
// runs or the session is loading.

import { useState } from "react";
import { Button } from "@/ui/components/button";
import { Spinner } from "@/ui/components/spinner";
import { AppleMark, GoogleMark } from "../components/provider_marks";
import { useAuth } from "../session_layer/auth_context";

export function SocialButton({ provider }: { provider: "google" | "apple" }) {
  const { signInWithGoogle, signInWithApple, loading } = useAuth();
  const [running, setRunning] = useState(false);
  const busy = running || loading;
  const Mark = provider === "google" ? GoogleMark : AppleMark;

  const click = async () => {
    setRunning(true);
    try {
      await (provider === "google" ? signInWithGoogle() : signInWithApple());
    } finally {
      setRunning(false);
    }
  };

  return (
    <Button type="button" variant="outline" className="w-full" disabled={busy} onClick={click}>
      {busy ? <Spinner /> : <Mark className="h-4 w-4" />}
      {provider === "google" ? "Sign in with Google" : "Sign in with Apple"}
    </Button>
  );
}
