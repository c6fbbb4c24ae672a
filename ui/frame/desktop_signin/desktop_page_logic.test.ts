import { describe, expect, it } from "vitest";
import {
  errorMessage,
  isCancelledPopup,
  isRedirectAllowed,
  pageProvider,
  providerDisplayName,
  returnAddress,
} from "./desktop_page_logic";
import { readAnswer } from "./hand_off";

describe("desktop page", () => {
  it.each([
    { value: "apple", provider: "apple", name: "Apple" },
    { value: "google", provider: "google", name: "Google" },
    { value: "Apple", provider: "google", name: "Google" },
    { value: null, provider: "google", name: "Google" },
  ] as const)("provider $value is $name", ({ value, provider, name }) => {
    expect(pageProvider(value)).toBe(provider);
    expect(providerDisplayName(pageProvider(value))).toBe(name);
  });

  it.each([
    {
      fields: { provider: "google", idToken: "a.b.c", accessToken: "ya29+/=" },
      want: "redovivid://auth-callback#provider=google&id_token=a.b.c&access_token=ya29%2B%2F%3D&state=s%201",
    },
    {
      fields: { provider: "google", idToken: "a.b.c", accessToken: undefined },
      want: "redovivid://auth-callback#provider=google&id_token=a.b.c&state=s%201",
    },
    {
      fields: { provider: "apple", idToken: "t" },
      want: "redovivid://auth-callback#provider=apple&id_token=t&state=s%201",
    },
    {
      fields: { error: "Popup blocked & gone" },
      want: "redovivid://auth-callback#error=Popup%20blocked%20%26%20gone&state=s%201",
    },
  ] as const)("return address $want", ({ fields, want }) => {
    expect(returnAddress("redovivid://auth-callback", fields, "s 1")).toBe(want);
  });

  it("the desktop side reads back exactly what the page sent", () => {
    const address = returnAddress(
      "redovivid://auth-callback",
      { provider: "google", idToken: "h.p.s", accessToken: "a&b=c" },
      "abc",
    );
    expect(readAnswer([address], "abc")).toEqual({
      kind: "completed",
      result: { provider: "google", idToken: "h.p.s", accessToken: "a&b=c" },
    });
    const failed = returnAddress("redovivid://auth-callback", { error: "Access denied: 100% sure?" }, "abc");
    expect(readAnswer([failed], "abc")).toEqual({ kind: "failed", message: "Access denied: 100% sure?" });
  });

  it.each([
    { redirect: "redovivid://auth-callback", ok: true },
    { redirect: "redovivid://anything", ok: true },
    { redirect: "", ok: false },
    { redirect: "https://evil.example/#", ok: false },
    { redirect: "REDOVIVID://auth-callback", ok: false },
  ])("redirect $redirect allowed: $ok", ({ redirect, ok }) => {
    expect(isRedirectAllowed(redirect)).toBe(ok);
  });

  it.each([
    { error: { code: "auth/popup-closed-by-user", message: "x" }, cancelled: true },
    { error: { code: "auth/cancelled-popup-request", message: "x" }, cancelled: true },
    { error: new Error("User CANCELLED the flow"), cancelled: true },
    { error: new Error("Window Closed"), cancelled: true },
    {
      error: { code: "auth/popup-blocked", message: "Unable to establish a connection with the popup." },
      cancelled: false,
    },
    { error: new Error("Google did not return a credential."), cancelled: false },
    { error: null, cancelled: false },
  ])("cancelled popup: $cancelled for $error", ({ error, cancelled }) => {
    expect(isCancelledPopup(error)).toBe(cancelled);
  });

  it.each([
    { error: new Error("boom"), want: "boom" },
    { error: { message: 42 }, want: "" },
    { error: "text", want: "" },
    { error: undefined, want: "" },
  ])("error message of $error", ({ error, want }) => {
    expect(errorMessage(error)).toBe(want);
  });
});
