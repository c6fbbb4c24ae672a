// What the login screen's forms check before anything is sent, with the message shown under each field.

import { z } from "zod";
import { isUnder18, isValidBirthDate } from "./birth_date";

const EMAIL_MESSAGE = "Please enter a valid email address.";

export const signInSchema = z.object({
  email: z.email(EMAIL_MESSAGE),
  password: z.string().min(1, "Password is required."),
});
export type SignInValues = z.infer<typeof signInSchema>;

export const resetSchema = z.object({ resetEmail: z.email(EMAIL_MESSAGE) });
export type ResetValues = z.infer<typeof resetSchema>;

const emailShape = z.email();

/** The sign-up form's checks; `now` decides "not after now" and the age. */
export function signUpSchema(now: () => Date = () => new Date()) {
  return z
    .object({
      displayName: z
        .string()
        .min(2, "Full name must be at least 2 characters.")
        .max(50, "Full name cannot exceed 50 characters."),
      email: z.email(EMAIL_MESSAGE),
      password: z.string().min(6, "Password must be at least 6 characters."),
      role: z.enum(["student", "teacher"], { error: "Please select a role." }),
      birthDate: z
        .string()
        .min(1, { error: "Please enter your date of birth.", abort: true })
        .refine((text) => isValidBirthDate(text, now()), "Please enter a valid date of birth."),
      guardianConsent: z.boolean(),
      guardianEmail: z.string(),
      terms: z.boolean().refine((v) => v, "You must accept the terms and privacy policy to continue."),
      marketing: z.boolean(),
    })
    .superRefine((values, ctx) => {
      if (!isValidBirthDate(values.birthDate, now()) || !isUnder18(values.birthDate, now())) return;
      if (!values.guardianConsent) {
        ctx.addIssue({
          code: "custom",
          path: ["guardianConsent"],
          message: "A parent or guardian must consent for users under 18.",
        });
      }
      if (!emailShape.safeParse(values.guardianEmail).success) {
        ctx.addIssue({
          code: "custom",
          path: ["guardianEmail"],
          message: "Please enter your parent/guardian's email address.",
        });
      }
    });
}
export type SignUpValues = z.infer<ReturnType<typeof signUpSchema>>;

export const SIGN_UP_DEFAULTS: SignUpValues = {
  displayName: "",
  email: "",
  password: "",
  role: "student",
  birthDate: "",
  guardianConsent: false,
  guardianEmail: "",
  terms: false,
  marketing: true,
};

/** The role dialog's guardian address: non-space characters, "@", non-space characters, ".", non-space characters. */
export const GUARDIAN_EMAIL_SHAPE = /^\S+@\S+\.\S+$/;

export interface RoleDialogValues {
  birthDate: string;
  guardianConsent: boolean;
  guardianEmail: string;
  terms: boolean;
}

/** Whether the role dialog's two role buttons may be used. */
export function canChooseRole(values: RoleDialogValues, now: Date = new Date()): boolean {
  if (!values.terms || !isValidBirthDate(values.birthDate, now)) return false;
  if (!isUnder18(values.birthDate, now)) return true;
  return values.guardianConsent && GUARDIAN_EMAIL_SHAPE.test(values.guardianEmail);
}
