// The mobile shell's native authentication bridge, reached through the shell's plug-in registry. Only the
// three operations the session layer uses are declared.

export interface NativeCredential {
  idToken?: string | null;
  accessToken?: string | null;
  nonce?: string | null;
}

interface NativeAuthPlugin {
  signInWithGoogle(): Promise<{ credential?: NativeCredential | null }>;
  signInWithApple(): Promise<{ credential?: NativeCredential | null }>;
  signOut(): Promise<void>;
}

export function nativeAuth(): NativeAuthPlugin {
  const shell = (window as unknown as { Capacitor?: { Plugins?: { FirebaseAuthentication?: NativeAuthPlugin } } })
    .Capacitor;
  const plugin = shell?.Plugins?.FirebaseAuthentication;
  if (!plugin) throw new Error("The native authentication bridge is not available.");
  return plugin;
}
