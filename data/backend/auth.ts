// The authentication handle and the two sign-in providers.

import {
  GoogleAuthProvider,
  OAuthProvider,
  getAuth,
  indexedDBLocalPersistence,
  initializeAuth,
  type Auth,
} from "@/backend/sdk/auth";
import { isNativePlatform } from "./native_platform";
import { app } from "./app";

function createAuth(): Auth {
  // The mobile shell keeps the session in the indexed database and has no popups; everywhere else the
  // standard instance keeps it in the page's persistent storage and supports popups.
  if (isNativePlatform()) return initializeAuth(app, { persistence: indexedDBLocalPersistence });
  return getAuth(app);
}

export const auth: Auth = createAuth();
export const googleProvider = new GoogleAuthProvider();
export const appleProvider = new OAuthProvider("apple.com").addScope("email").addScope("name");
