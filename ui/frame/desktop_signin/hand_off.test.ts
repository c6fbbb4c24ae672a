import { describe, expect, it } from "vitest";
import {
  MISMATCH_MESSAGE,
  NO_CREDENTIAL_MESSAGE,
  handOffAddress,
  makeRequestState,
  readAnswer,
  withoutOtherAttempts,
} from "./hand_off";

const STATE = "0123456789abcdef0123456789abcdef";
const cb = (fragment: string) => `redovivid://auth-callback#${fragment}`;

describe("request state", () => {
  it.each([
    { bytes: new Uint8Array(16), want: "0".repeat(32) },
    { bytes: new Uint8Array(16).fill(255), want: "f".repeat(32) },
    { bytes: Uint8Array.from({ length: 16 }, (_, i) => i * 17), want: "00112233445566778899aabbccddeeff" },
  ])("bytes become 32 lower-case hex digits: $want", ({ bytes, want }) => {
    expect(makeRequestState(bytes)).toBe(want);
  });

  it("comes from the random source: 32 hex digits, different per attempt", () => {
    const states = new Set(Array.from({ length: 50 }, () => makeRequestState()));
    expect(states.size).toBe(50);
    for (const s of states) expect(s).toMatch(/^[0-9a-f]{32}$/);
  });
});

describe("hand-off address", () => {
  it.each([
    {
      base: "https://app.uvostudio.com",
      want:
        "https://app.uvostudio.com/auth/desktop/?provider=google&redirect=redovivid%3A%2F%2Fauth-callback&state=" +
        STATE,
    },
    {
      base: "https://app.uvostudio.com/",
      want:
        "https://app.uvostudio.com/auth/desktop/?provider=google&redirect=redovivid%3A%2F%2Fauth-callback&state=" +
        STATE,
    },
    {
      base: "http://127.0.0.1:8790//",
      want:
        "http://127.0.0.1:8790//auth/desktop/?provider=google&redirect=redovivid%3A%2F%2Fauth-callback&state=" + STATE,
    },
  ])("from $base", ({ base, want }) => {
    expect(handOffAddress(base, "google", STATE)).toBe(want);
  });

  it("names the provider", () => {
    expect(handOffAddress("https://a.example", "apple", "s t")).toBe(
      "https://a.example/auth/desktop/?provider=apple&redirect=redovivid%3A%2F%2Fauth-callback&state=s%20t",
    );
  });
});

describe("answer handler", () => {
  it.each([
    { name: "no addresses", urls: [], want: { kind: "none" } },
    { name: "no redovivid address", urls: ["https://example.com/#state=" + STATE], want: { kind: "none" } },
    {
      name: "Google answer with both tokens",
      urls: [cb(`provider=google&id_token=eyJ.a.b&access_token=ya29.x%2By&state=${STATE}`)],
      want: { kind: "completed", result: { provider: "google", idToken: "eyJ.a.b", accessToken: "ya29.x+y" } },
    },
    {
      name: "answer without provider counts as google",
      urls: [cb(`id_token=tok&state=${STATE}`)],
      want: { kind: "completed", result: { provider: "google", idToken: "tok" } },
    },
    {
      name: "Apple answer keeps its provider and nonce",
      urls: [cb(`provider=apple&id_token=tok&nonce=n1&state=${STATE}`)],
      want: { kind: "completed", result: { provider: "apple", idToken: "tok", rawNonce: "n1" } },
    },
    {
      name: "first redovivid address wins",
      urls: ["https://x.example", cb(`id_token=first&state=${STATE}`), cb(`id_token=second&state=${STATE}`)],
      want: { kind: "completed", result: { provider: "google", idToken: "first" } },
    },
    {
      name: "another attempt's state",
      urls: [cb("id_token=tok&state=ffff")],
      want: { kind: "failed", message: MISMATCH_MESSAGE },
    },
    { name: "no state", urls: [cb("id_token=tok")], want: { kind: "failed", message: MISMATCH_MESSAGE } },
    {
      name: "no fragment at all",
      urls: ["redovivid://auth-callback"],
      want: { kind: "failed", message: MISMATCH_MESSAGE },
    },
    {
      name: "mismatch is checked before the error",
      urls: [cb("error=Popup%20blocked&state=ffff")],
      want: { kind: "failed", message: MISMATCH_MESSAGE },
    },
    {
      name: "the page's error text",
      urls: [cb(`error=The%20user%20denied%20access.&state=${STATE}`)],
      want: { kind: "failed", message: "The user denied access." },
    },
    {
      name: "error wins over a token",
      urls: [cb(`provider=google&id_token=tok&error=sign_in_failed&state=${STATE}`)],
      want: { kind: "failed", message: "sign_in_failed" },
    },
    {
      name: "missing id_token",
      urls: [cb(`provider=google&state=${STATE}`)],
      want: { kind: "failed", message: NO_CREDENTIAL_MESSAGE },
    },
    {
      name: "empty id_token",
      urls: [cb(`provider=google&id_token=&state=${STATE}`)],
      want: { kind: "failed", message: NO_CREDENTIAL_MESSAGE },
    },
    {
      name: "only the first # splits",
      urls: [cb(`id_token=a#b&state=${STATE}`)],
      want: { kind: "completed", result: { provider: "google", idToken: "a#b" } },
    },
  ])("$name", ({ urls, want }) => {
    expect(readAnswer(urls, STATE)).toEqual(want);
  });
});

describe("current link rule", () => {
  it.each([
    { name: "an earlier attempt's answer is dropped", urls: [cb("id_token=old&state=ffff")], want: [] },
    {
      name: "this attempt's answer stays",
      urls: [cb(`id_token=new&state=${STATE}`)],
      want: [cb(`id_token=new&state=${STATE}`)],
    },
    {
      name: "other addresses stay",
      urls: ["https://x.example", cb("id_token=old&state=ffff")],
      want: ["https://x.example"],
    },
  ])("$name", ({ urls, want }) => {
    expect(withoutOtherAttempts(urls, STATE)).toEqual(want);
  });
});
