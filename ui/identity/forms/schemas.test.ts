import { describe, expect, it } from "vitest";
import { SIGN_UP_DEFAULTS, canChooseRole, resetSchema, signInSchema, signUpSchema, type SignUpValues } from "./schemas";
import { signUpDetails } from "./sign_up_details";

const NOW = new Date(2026, 5, 15, 12, 0, 0);
const schema = signUpSchema(() => NOW);
const ADULT: SignUpValues = {
  ...SIGN_UP_DEFAULTS,
  displayName: "Ann Lee",
  email: "ann@example.com",
  password: "secret1",
  birthDate: "2008-06-15",
  terms: true,
};

/** Field → message for every broken check. */
function problems(values: SignUpValues): Record<string, string> {
  const result = schema.safeParse(values);
  if (result.success) return {};
  return Object.fromEntries(result.error.issues.map((i) => [i.path.join("."), i.message]));
}

describe("sign-up checks", () => {
  it("start values: marketing ticked, student chosen", () => {
    expect(SIGN_UP_DEFAULTS).toMatchObject({ role: "student", marketing: true, terms: false, guardianConsent: false });
  });

  it.each([
    { name: "an 18-year-old adult passes", change: {}, want: {} },
    {
      name: "one-character name",
      change: { displayName: "A" },
      want: { displayName: "Full name must be at least 2 characters." },
    },
    {
      name: "51-character name",
      change: { displayName: "x".repeat(51) },
      want: { displayName: "Full name cannot exceed 50 characters." },
    },
    { name: "50-character name", change: { displayName: "x".repeat(50) }, want: {} },
    { name: "bad e-mail", change: { email: "ann@" }, want: { email: "Please enter a valid email address." } },
    {
      name: "5-character password",
      change: { password: "12345" },
      want: { password: "Password must be at least 6 characters." },
    },
    { name: "no date of birth", change: { birthDate: "" }, want: { birthDate: "Please enter your date of birth." } },
    {
      name: "future date of birth",
      change: { birthDate: "2026-06-16" },
      want: { birthDate: "Please enter a valid date of birth." },
    },
    {
      name: "date before 1900",
      change: { birthDate: "1899-12-31" },
      want: { birthDate: "Please enter a valid date of birth." },
    },
    {
      name: "terms not ticked",
      change: { terms: false },
      want: { terms: "You must accept the terms and privacy policy to continue." },
    },
    { name: "unknown role", change: { role: "admin" as never }, want: { role: "Please select a role." } },
    {
      name: "17 years without consent or guardian address",
      change: { birthDate: "2008-06-16" },
      want: {
        guardianConsent: "A parent or guardian must consent for users under 18.",
        guardianEmail: "Please enter your parent/guardian's email address.",
      },
    },
    {
      name: "17 years with consent but a bad address",
      change: { birthDate: "2008-06-16", guardianConsent: true, guardianEmail: "mum@home" },
      want: { guardianEmail: "Please enter your parent/guardian's email address." },
    },
    {
      name: "17 years with consent and address",
      change: { birthDate: "2008-06-16", guardianConsent: true, guardianEmail: "mum@home.org" },
      want: {},
    },
  ])("$name", ({ change, want }) => {
    expect(problems({ ...ADULT, ...change })).toEqual(want);
  });

  it.each([
    {
      name: "minor",
      birth: "2008-06-16",
      guardian: " mum@home.org ",
      want: { birthDate: new Date("2008-06-16T00:00:00Z"), guardianEmail: "mum@home.org" },
    },
    {
      name: "adult",
      birth: "2008-06-15",
      guardian: "mum@home.org",
      want: { birthDate: new Date("2008-06-15T00:00:00Z"), guardianEmail: null },
    },
  ])("details passed on for a $name", ({ birth, guardian, want }) => {
    expect(signUpDetails(birth, guardian, NOW)).toEqual(want);
  });
});

describe("sign-in and reset checks", () => {
  it.each([
    { values: { email: "a@b.co", password: "x" }, want: [] },
    { values: { email: "nope", password: "x" }, want: ["Please enter a valid email address."] },
    { values: { email: "a@b.co", password: "" }, want: ["Password is required."] },
  ])("sign-in $values", ({ values, want }) => {
    const r = signInSchema.safeParse(values);
    expect(r.success ? [] : r.error.issues.map((i) => i.message)).toEqual(want);
  });

  it.each([
    { resetEmail: "a@b.co", ok: true },
    { resetEmail: "a b@c", ok: false },
  ])("reset $resetEmail", ({ resetEmail, ok }) => {
    const r = resetSchema.safeParse({ resetEmail });
    expect(r.success).toBe(ok);
    if (!r.success) expect(r.error.issues[0].message).toBe("Please enter a valid email address.");
  });
});

describe("role dialog buttons", () => {
  const base = { birthDate: "2000-01-01", guardianConsent: false, guardianEmail: "", terms: true };
  it.each([
    { name: "adult with terms", change: {}, enabled: true },
    { name: "terms not ticked", change: { terms: false }, enabled: false },
    { name: "no date", change: { birthDate: "" }, enabled: false },
    { name: "future date", change: { birthDate: "2030-01-01" }, enabled: false },
    {
      name: "minor without consent",
      change: { birthDate: "2010-01-01", guardianEmail: "mum@home.org" },
      enabled: false,
    },
    {
      name: "minor, guardian address without a dot after the at sign",
      change: { birthDate: "2010-01-01", guardianConsent: true, guardianEmail: "mum@home" },
      enabled: false,
    },
    {
      name: "minor, guardian address with a space",
      change: { birthDate: "2010-01-01", guardianConsent: true, guardianEmail: "m um@home.org" },
      enabled: false,
    },
    {
      name: "minor with consent and address",
      change: { birthDate: "2010-01-01", guardianConsent: true, guardianEmail: "mum@home.org" },
      enabled: true,
    },
  ])("$name: $enabled", ({ change, enabled }) => {
    expect(canChooseRole({ ...base, ...change }, NOW)).toBe(enabled);
  });
});
