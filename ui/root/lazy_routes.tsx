"use client";

// The sign-in screens' forms carry the form and schema libraries. They are needed only once the session is
// known to be signed out, so they are fetched then, keeping them out of the first load of `/` and `/auth/login`.

import dynamic from "next/dynamic";
import { FullScreenSpinner, Spinner } from "@/ui/components/spinner";
import { RootScreen } from "@/ui/frame/pages/landing";

const FormSpinner = () => (
  <div className="flex justify-center py-8">
    <Spinner className="h-6 w-6" />
  </div>
);

const SignInForm = dynamic(() => import("@/ui/identity/login/sign_in_form").then((m) => m.SignInForm), {
  ssr: false,
  loading: FormSpinner,
});
const SignUpForm = dynamic(() => import("@/ui/identity/login/sign_up_form").then((m) => m.SignUpForm), {
  ssr: false,
  loading: FormSpinner,
});
const SocialButton = dynamic(() => import("@/ui/identity/login/social_button").then((m) => m.SocialButton), {
  ssr: false,
});
const LoginScreen = dynamic(() => import("@/ui/identity/login/login_screen").then((m) => m.LoginScreen), {
  ssr: false,
  loading: FullScreenSpinner,
});

/** The root page `/` with the sign-in screens' forms in its landing card. */
export function RootRoute() {
  return (
    <RootScreen
      signInForm={<SignInForm />}
      signUpForm={<SignUpForm />}
      googleButton={<SocialButton provider="google" />}
      appleButton={<SocialButton provider="apple" />}
    />
  );
}

/** `/auth/login`. */
export function LoginRoute() {
  return <LoginScreen />;
}
