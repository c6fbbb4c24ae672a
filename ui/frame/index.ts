// What the frame offers the other screen areas: the session as the frame sees it, toasts, and where the UI
// runs. Other areas import the frame only through this file (and load the desktop sign-in hand-off,
// `desktop_signin/sign_in_with_desktop_browser`, on demand); the lint configuration keeps it so.
export { SessionContext, useSession, type Session, type SessionProfile } from "./session_context";
export { toast, useToast, dismissToast, type ToastHandle, type ToastProps, type ToastVariant } from "./toast";
export { isDesktopShell, isNativePlatform } from "./platform";
export { useAppearance, type Appearance } from "./appearance/appearance";
export { navigationTable, type NavEntry } from "./nav/nav_table";
export { arrangeNavigation, type NavViewer } from "./nav/nav_filter";
