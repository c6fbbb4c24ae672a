"use client";

// The Sign Up tab: name, e-mail, password, date of birth (with the guardian box under 18), role, terms and
// marketing; the session layer creates the account and its profile.

import { zodResolver } from "@hookform/resolvers/zod";
import { UserPlus } from "lucide-react";
import { RadioGroup } from "radix-ui";
import { useMemo } from "react";
import { Controller, useForm, useWatch } from "react-hook-form";
import { Button } from "@/ui/components/button";
import { Spinner } from "@/ui/components/spinner";
import { Checkbox } from "@/ui/components/checkbox";
import { FieldError } from "@/ui/components/field_error";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { MARKETING_TEXT, TermsText } from "../components/terms_links";
import { isUnder18, isValidBirthDate, todayUtc } from "../forms/birth_date";
import { SIGN_UP_DEFAULTS, signUpSchema, type SignUpValues } from "../forms/schemas";
import { signUpDetails } from "../forms/sign_up_details";
import { useAuth } from "../session_layer/auth_context";
import { GuardianBox } from "./guardian_box";

const ROLES = [
  { value: "student", label: "Student" },
  { value: "teacher", label: "Teacher" },
] as const;

export function SignUpForm() {
  const { signUpWithEmailPassword, loading } = useAuth();
  const schema = useMemo(() => signUpSchema(), []);
  const form = useForm<SignUpValues>({ resolver: zodResolver(schema), defaultValues: SIGN_UP_DEFAULTS });
  const { errors, isSubmitting } = form.formState;
  const disabled = isSubmitting || loading;
  const birthDate = useWatch({ control: form.control, name: "birthDate" });
  const minor = isValidBirthDate(birthDate) && isUnder18(birthDate);

  const submit = form.handleSubmit(async (values) => {
    try {
      await signUpWithEmailPassword(
        values.email,
        values.password,
        values.displayName,
        values.role,
        values.marketing,
        signUpDetails(values.birthDate, values.guardianEmail),
      );
    } catch (error) {
      console.error("Error during sign up form submission:", error);
    }
  });

  return (
    <form onSubmit={submit} noValidate className="grid gap-4">
      <div className="grid gap-2">
        <Label htmlFor="signup-name" invalid={!!errors.displayName}>
          Full Name
        </Label>
        <Input
          id="signup-name"
          placeholder="Your Name"
          autoComplete="name"
          disabled={disabled}
          aria-invalid={!!errors.displayName}
          {...form.register("displayName")}
        />
        <FieldError message={errors.displayName?.message} />
      </div>
      <div className="grid gap-2">
        <Label htmlFor="signup-email" invalid={!!errors.email}>
          Email Address
        </Label>
        <Input
          id="signup-email"
          type="email"
          placeholder="you@example.com"
          autoComplete="email"
          disabled={disabled}
          aria-invalid={!!errors.email}
          {...form.register("email")}
        />
        <FieldError message={errors.email?.message} />
      </div>
      <div className="grid gap-2">
        <Label htmlFor="signup-password" invalid={!!errors.password}>
          Password
        </Label>
        <Input
          id="signup-password"
          type="password"
          placeholder="•••••••• (min. 6 characters)"
          autoComplete="new-password"
          disabled={disabled}
          aria-invalid={!!errors.password}
          {...form.register("password")}
        />
        <FieldError message={errors.password?.message} />
      </div>
      <div className="grid gap-2">
        <Label htmlFor="signup-birth-date" invalid={!!errors.birthDate}>
          Date of Birth
        </Label>
        <Input
          id="signup-birth-date"
          type="date"
          max={todayUtc()}
          disabled={disabled}
          aria-invalid={!!errors.birthDate}
          {...form.register("birthDate")}
        />
        <FieldError message={errors.birthDate?.message} />
      </div>
      {minor ? (
        <Controller
          control={form.control}
          name="guardianConsent"
          render={({ field }) => (
            <GuardianBox
              idPrefix="signup"
              consent={field.value}
              onConsentChange={field.onChange}
              emailInput={form.register("guardianEmail")}
              disabled={disabled}
              consentError={errors.guardianConsent?.message}
              emailError={errors.guardianEmail?.message}
            />
          )}
        />
      ) : null}
      <div className="grid gap-2">
        <Label invalid={!!errors.role}>Sign up as a:</Label>
        <Controller
          control={form.control}
          name="role"
          render={({ field }) => (
            <RadioGroup.Root
              className="flex gap-6"
              value={field.value}
              onValueChange={field.onChange}
              disabled={disabled}
              aria-label="Sign up as a:"
            >
              {ROLES.map((r) => (
                <div key={r.value} className="flex items-center gap-2">
                  <RadioGroup.Item
                    id={`signup-role-${r.value}`}
                    value={r.value}
                    className="flex h-4 w-4 items-center justify-center rounded-full border border-primary disabled:opacity-50"
                  >
                    <RadioGroup.Indicator className="h-2 w-2 rounded-full bg-primary" />
                  </RadioGroup.Item>
                  <Label htmlFor={`signup-role-${r.value}`} className="font-normal">
                    {r.label}
                  </Label>
                </div>
              ))}
            </RadioGroup.Root>
          )}
        />
        <FieldError message={errors.role?.message} />
      </div>
      <Controller
        control={form.control}
        name="terms"
        render={({ field }) => (
          <div className="grid gap-1">
            <div className="flex items-start gap-2">
              <Checkbox
                id="signup-terms"
                checked={field.value}
                onCheckedChange={(v) => field.onChange(v === true)}
                disabled={disabled}
                aria-invalid={!!errors.terms}
              />
              <Label htmlFor="signup-terms" invalid={!!errors.terms} className="font-normal leading-snug">
                <TermsText />
              </Label>
            </div>
            <FieldError message={errors.terms?.message} />
          </div>
        )}
      />
      <Controller
        control={form.control}
        name="marketing"
        render={({ field }) => (
          <div className="flex items-start gap-2">
            <Checkbox
              id="signup-marketing"
              checked={field.value}
              onCheckedChange={(v) => field.onChange(v === true)}
              disabled={disabled}
            />
            <Label htmlFor="signup-marketing" className="font-normal leading-snug">
              {MARKETING_TEXT}
            </Label>
          </div>
        )}
      />
      <Button type="submit" className="w-full" disabled={disabled}>
        {disabled ? <Spinner className="text-primary-foreground" /> : <UserPlus />}
        Sign Up
      </Button>
    </form>
  );
}
