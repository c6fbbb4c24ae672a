import { RootScreen } from "@/ui/frame/pages/landing";
import { SignInForm } from "@/ui/identity/login/sign_in_form";
import { SignUpForm } from "@/ui/identity/login/sign_up_form";
import { SocialButton } from "@/ui/identity/login/social_button";

export default function RootPage() {
  return (
    <RootScreen
      signInForm={<SignInForm />}
      signUpForm={<SignUpForm />}
      googleButton={<SocialButton provider="google" />}
      appleButton={<SocialButton provider="apple" />}
    />
  );
}
