import { DesktopSignInPage } from "@/ui/frame/desktop_signin/desktop_sign_in_page";

export default function DesktopSignInRoute() {
  return <DesktopSignInPage />;
}
