"use client";

// The session layer: follows the authentication state, holds the profile in memory and the linked state,
// puts the theme on the page and runs every account operation. It also supplies the frame's session context.

import { usePathname, useRouter } from "next/navigation";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  createUserWithEmailAndPassword,
  onAuthStateChanged,
  sendPasswordResetEmail,
  signInWithEmailAndPassword,
  signOut as sdkSignOut,
  updateProfile,
  type User,
} from "@/backend/sdk/auth";
import { doc, getDoc, onSnapshot, type DocumentSnapshot } from "@/backend/sdk/firestore";
import { paths } from "@/data/defaults";
import type { Role } from "@/data/types";
import { auth } from "@/data/backend/auth";
import { db } from "@/data/backend/db";
import { SessionContext, toast, type Session, type SessionProfile } from "@/ui/frame";
import { deleteAccount } from "./account_deletion";
import { AuthContext, type AuthContextValue } from "./auth_context";
import { isLinkedFor, linksToTeacher } from "./link_state";
import * as linking from "./linking";
import { isAppleCancel, messageOr, passwordResetErrorText, signInErrorText, signUpErrorText } from "./messages";
import { loadProfile, refreshProfile, type SignUpDetails } from "@/data/accounts/profile_store";
import {
  PROVIDER_DISPLAY_NAMES,
  isSocialOnlyAccount,
  signInWithSocialProvider,
  signOutNative,
  type SocialProvider,
} from "./social_sign_in";
import { applyTheme, clearTheme } from "./theme";

function themeOf(profile: SessionProfile | null): string | undefined {
  return (profile?.preferences as { theme?: string } | undefined)?.theme;
}

/** The desktop hand-off page signs in only to pass the tokens on and signs out at once: no profile is made there. */
function isHandOffPage(pathname: string | null): boolean {
  return (pathname ?? "").startsWith("/auth/desktop");
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const router = useRouter();
  const pathname = usePathname();
  const onHandOffPage = useRef(isHandOffPage(pathname));
  useEffect(() => {
    onHandOffPage.current = isHandOffPage(pathname);
  }, [pathname]);
  const [user, setUser] = useState<User | null>(null);
  const [loading, setLoading] = useState(true);
  const [userProfileData, setUserProfileData] = useState<SessionProfile | null>(null);
  const [pendingGoogleUser, setPendingGoogleUser] = useState<User | null>(null);
  const [showRoleSelectionDialog, setShowRoleSelectionDialog] = useState(false);
  const [link, setLink] = useState<{ uid: string; linked: boolean } | null>(null);

  // Operations that set `loading` for their duration; while any runs the listener leaves `loading` alone.
  const running = useRef(0);
  // Sign-ups and Google/Apple sign-ins being completed; while any runs the listener leaves the profile alone.
  const completing = useRef(0);
  // Each listener run takes a number; only the latest run may set the profile or end the loading state.
  const run = useRef(0);
  // The listener's profile load in flight, so an e-mail sign-in can wait for the profile it caused.
  const listenerLoad = useRef<Promise<void>>(Promise.resolve());

  const setProfile = useCallback((profile: SessionProfile | null) => {
    setUserProfileData(profile);
    if (profile) applyTheme(themeOf(profile));
  }, []);

  useEffect(() => {
    if (!auth) {
      console.error("Firebase auth object is not available. Please check Firebase configuration.");
      // Without an authentication service there is no state to wait for: end the loading state at once.
      // eslint-disable-next-line react-hooks/set-state-in-effect
      setUser(null);
      setUserProfileData(null);
      setLoading(false);
      return;
    }
    const unsubscribe = onAuthStateChanged(
      auth,
      (next) => {
        const mine = ++run.current;
        setUser(next);
        const work = (async () => {
          try {
            if (!next) {
              setUserProfileData(null);
              // The next user (or the login screen) must not keep the last user's accent.
              clearTheme();
            } else if (!pendingGoogleUser && completing.current === 0 && !onHandOffPage.current) {
              // A Google or Apple account without a profile waits for the role dialog at its next sign-in.
              const profile = await loadProfile(db, next, { createMissing: !isSocialOnlyAccount(next) });
              if (mine === run.current) setProfile(profile);
            }
          } catch (error) {
            console.error("Error in onAuthStateChanged listener:", error);
            if (mine === run.current) setUserProfileData(null);
          } finally {
            if (mine === run.current && running.current === 0) setLoading(false);
          }
        })();
        listenerLoad.current = work;
      },
      (error) => {
        console.error("Error in onAuthStateChanged listener:", error);
        setUser(null);
        setUserProfileData(null);
        setLoading(false);
      },
    );
    return unsubscribe;
  }, [pendingGoogleUser, setProfile]);

  // A student's linked state follows the link document live; the listener is replaced on every change.
  useEffect(() => {
    if (!user || userProfileData?.role !== "student") return;
    const uid = user.uid;
    let active = true;
    const stop = onSnapshot(
      doc(db, paths.link(uid)),
      (snap: DocumentSnapshot) =>
        setLink({ uid, linked: linksToTeacher({ exists: snap.exists(), teacherUid: snap.data()?.teacherUid }) }),
      (error: Error) => {
        // A listener being replaced may still hear a refusal meant for the previous account.
        if (!active || auth.currentUser?.uid !== uid) return;
        console.error("Error listening to the teacher link:", error);
        setLink({ uid, linked: false });
      },
    );
    return () => {
      active = false;
      stop();
    };
  }, [user, userProfileData]);

  const role = userProfileData?.role;
  const isLinked = isLinkedFor(role, !!user && link?.uid === user.uid && link.linked);

  const latest = useRef({ user, userProfileData, isLinked, pendingGoogleUser });
  useEffect(() => {
    latest.current = { user, userProfileData, isLinked, pendingGoogleUser };
  });

  /** Runs `op` with `loading` set (and, when `completes`, with the listener kept off the profile). */
  const busy = useCallback(async <T,>(completes: boolean, op: () => Promise<T>): Promise<T> => {
    running.current++;
    if (completes) completing.current++;
    setLoading(true);
    try {
      return await op();
    } finally {
      if (completes) completing.current--;
      running.current--;
      setLoading(false);
    }
  }, []);

  const refreshFor = useCallback(
    async (account: User | null) => {
      if (!account) {
        setUserProfileData(null);
        return;
      }
      setProfile(await refreshProfile(db, account));
    },
    [setProfile],
  );

  const refreshUserProfileData = useCallback(async () => {
    try {
      await refreshFor(auth.currentUser ?? latest.current.user);
    } catch (error) {
      console.error("Error refreshing user profile:", error);
    }
  }, [refreshFor]);

  const signInWithEmailPassword = useCallback(
    (email: string, password: string) =>
      busy(false, async () => {
        try {
          const credential = await signInWithEmailAndPassword(auth, email, password);
          await listenerLoad.current;
          if (credential.user) router.push("/dashboard");
          toast({ title: "Signed In", description: "Successfully signed in." });
          return true;
        } catch (error) {
          console.error("Error signing in:", error);
          toast({ title: "Sign In Error", description: signInErrorText(error), variant: "destructive" });
          return false;
        }
      }),
    [busy, router],
  );

  const signUpWithEmailPassword = useCallback(
    (
      email: string,
      password: string,
      displayName: string,
      chosenRole: Role,
      marketingConsent: boolean,
      details: SignUpDetails,
    ) =>
      busy(true, async () => {
        try {
          const { user: account } = await createUserWithEmailAndPassword(auth, email, password);
          await updateProfile(account, { displayName });
          await loadProfile(db, account, { displayName, role: chosenRole, marketingConsent, details });
          await refreshFor(account);
          toast({ title: "Welcome!", description: "Account created as a " + chosenRole + "!" });
          router.push("/dashboard");
          return true;
        } catch (error) {
          console.error("Error signing up:", error);
          toast({ title: "Sign Up Error", description: signUpErrorText(error), variant: "destructive" });
          return false;
        }
      }),
    [busy, refreshFor, router],
  );

  const socialSignIn = useCallback(
    (provider: SocialProvider) =>
      busy(true, async () => {
        const name = PROVIDER_DISPLAY_NAMES[provider];
        try {
          const { user: account } = await signInWithSocialProvider(provider);
          const existing = await getDoc(doc(db, paths.user(account.uid)));
          if (existing.exists()) {
            setProfile(await loadProfile(db, account));
            toast({ title: "Signed In", description: "Successfully signed in with " + name + "." });
            router.push("/dashboard");
          } else {
            setPendingGoogleUser(account);
            setShowRoleSelectionDialog(true);
          }
        } catch (error) {
          if (provider === "google") {
            console.error("Error signing in with Google:", error);
            toast({
              title: "Sign In Error",
              description: messageOr(error, "Failed to sign in with Google."),
              variant: "destructive",
            });
          } else if (!isAppleCancel(error)) {
            console.error("Error signing in with Apple:", error);
            toast({
              title: "Sign In Error",
              description: messageOr(error, "Failed to sign in with Apple."),
              variant: "destructive",
            });
          }
          setPendingGoogleUser(null);
          setShowRoleSelectionDialog(false);
        }
      }),
    [busy, router, setProfile],
  );
  const signInWithGoogle = useCallback(() => socialSignIn("google"), [socialSignIn]);
  const signInWithApple = useCallback(() => socialSignIn("apple"), [socialSignIn]);

  const completeGoogleUserSetup = useCallback(
    async (chosenRole: Role, marketingConsent: boolean, details: SignUpDetails) => {
      const pending = latest.current.pendingGoogleUser;
      if (!pending) {
        toast({ title: "Error", description: "No pending user to complete setup.", variant: "destructive" });
        return;
      }
      await busy(true, async () => {
        try {
          await loadProfile(db, pending, {
            displayName: pending.displayName,
            role: chosenRole,
            marketingConsent,
            details,
          });
          await refreshFor(pending);
          toast({ title: "Welcome!", description: "Account created as a " + chosenRole + "!" });
          router.push("/dashboard");
        } catch (error) {
          console.error("Error completing Google user setup:", error);
          toast({
            title: "Setup Error",
            description: messageOr(error, "Failed to complete account setup."),
            variant: "destructive",
          });
        } finally {
          setPendingGoogleUser(null);
          setShowRoleSelectionDialog(false);
        }
      });
    },
    [busy, refreshFor, router],
  );

  const sendPasswordReset = useCallback(async (email: string) => {
    try {
      await sendPasswordResetEmail(auth, email);
      toast({
        title: "Password Reset Email Sent",
        description: "Please check your inbox (and spam folder) for a password reset link.",
      });
      return true;
    } catch (error) {
      console.error("Error sending password reset email:", error);
      toast({ title: "Error", description: passwordResetErrorText(error), variant: "destructive" });
      return false;
    }
  }, []);

  const signOut = useCallback(
    () =>
      busy(false, async () => {
        try {
          await signOutNative();
          await sdkSignOut(auth);
          setPendingGoogleUser(null);
          setShowRoleSelectionDialog(false);
          router.push("/auth/login");
          toast({ title: "Signed Out", description: "Successfully signed out." });
        } catch (error) {
          console.error("Error signing out:", error);
          toast({
            title: "Sign Out Error",
            description: messageOr(error, "Failed to sign out."),
            variant: "destructive",
          });
        }
      }),
    [busy, router],
  );

  const deleteUserAccount = useCallback(() => {
    const { user: account, userProfileData: profile, isLinked: linked } = latest.current;
    return deleteAccount({
      user: account,
      role: profile?.role,
      isLinked: linked,
      toLogin: () => router.push("/auth/login"),
    });
  }, [router]);

  const linkContext = useCallback(
    () => ({ user: latest.current.user, profile: latest.current.userProfileData, refresh: refreshUserProfileData }),
    [refreshUserProfileData],
  );
  const linkStudentToTeacher = useCallback(
    (teacherId: string) => linking.linkStudentToTeacher(linkContext(), teacherId),
    [linkContext],
  );
  const unlinkTeacher = useCallback(() => linking.unlinkTeacher(linkContext()), [linkContext]);
  const unlinkStudentByTeacher = useCallback(
    (studentUid: string) => linking.unlinkStudentByTeacher(linkContext(), studentUid),
    [linkContext],
  );

  const value = useMemo<AuthContextValue>(
    () => ({
      user,
      loading,
      isLinked,
      userProfileData,
      pendingGoogleUser,
      showRoleSelectionDialog,
      refreshUserProfileData,
      signInWithEmailPassword,
      signUpWithEmailPassword,
      signInWithGoogle,
      signInWithApple,
      completeGoogleUserSetup,
      setShowRoleSelectionDialog,
      sendPasswordReset,
      signOut,
      deleteUserAccount,
      linkStudentToTeacher,
      unlinkTeacher,
      unlinkStudentByTeacher,
    }),
    [
      user,
      loading,
      isLinked,
      userProfileData,
      pendingGoogleUser,
      showRoleSelectionDialog,
      refreshUserProfileData,
      signInWithEmailPassword,
      signUpWithEmailPassword,
      signInWithGoogle,
      signInWithApple,
      completeGoogleUserSetup,
      sendPasswordReset,
      signOut,
      deleteUserAccount,
      linkStudentToTeacher,
      unlinkTeacher,
      unlinkStudentByTeacher,
    ],
  );
  const session = useMemo<Session>(
    () => ({ user, userProfileData, loading, isLinked, signOut }),
    [user, userProfileData, loading, isLinked, signOut],
  );

  return (
    <AuthContext.Provider value={value}>
      <SessionContext.Provider value={session}>{children}</SessionContext.Provider>
    </AuthContext.Provider>
  );
}
