import { describe, expect, it } from "vitest";
import { assertBackendConfig, type BackendConfig } from "@/data/config";

const full: BackendConfig = {
  apiKey: "k",
  authDomain: "127.0.0.1:8790",
  projectId: "p",
  storageBucket: "",
  messagingSenderId: "",
  appId: "",
  measurementId: "",
};
const message =
  "Firebase configuration is missing. Ensure NEXT_PUBLIC_FIREBASE_API_KEY, NEXT_PUBLIC_FIREBASE_AUTH_DOMAIN and NEXT_PUBLIC_FIREBASE_PROJECT_ID are set (copy .env.example to .env at the repo root).";

describe("backend configuration check", () => {
  it.each([
    { name: "complete", change: {}, fails: false },
    { name: "optional keys empty", change: { appId: "", measurementId: "" }, fails: false },
    { name: "empty apiKey", change: { apiKey: "" }, fails: true },
    { name: "empty authDomain", change: { authDomain: "" }, fails: true },
    { name: "empty projectId", change: { projectId: "" }, fails: true },
  ])("$name", ({ change, fails }) => {
    const check = () => assertBackendConfig({ ...full, ...change });
    if (fails) expect(check).toThrow(message);
    else expect(check()).toEqual({ ...full, ...change });
  });
});
