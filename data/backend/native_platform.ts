// Whether the UI runs inside the native mobile shell, which decides how the authentication handle keeps its
// session. Read from the window each time; never cache the answer.

interface NativeBridge {
  isNativePlatform?: () => boolean;
}

/** True when the native mobile shell's bridge reports that the UI runs natively. */
export function isNativePlatform(): boolean {
  if (typeof window === "undefined") return false;
  const native = (window as unknown as { Capacitor?: NativeBridge }).Capacitor;
  try {
    return typeof native?.isNativePlatform === "function" && native.isNativePlatform() === true;
  } catch {
    return false;
  }
}
