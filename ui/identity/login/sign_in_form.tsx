"use client";

// The Sign In tab: e-mail and password, "Forgot Password?" opening the reset dialog.

import { zodResolver } from "@hookform/resolvers/zod";
import { LogIn } from "lucide-react";
import { useState } from "react";
import { useForm } from "react-hook-form";
import { Button } from "@/ui/components/button";
import { Spinner } from "@/ui/components/spinner";
import { FieldError } from "@/ui/components/field_error";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { signInSchema, type SignInValues } from "../forms/schemas";
import { useAuth } from "../session_layer/auth_context";
import { ResetPasswordDialog } from "./reset_dialog";

export function SignInForm() {
  const { signInWithEmailPassword, loading } = useAuth();
  const [resetOpen, setResetOpen] = useState(false);
  const form = useForm<SignInValues>({
    resolver: zodResolver(signInSchema),
    defaultValues: { email: "", password: "" },
  });
  const { errors, isSubmitting } = form.formState;
  const disabled = isSubmitting || loading;

  const submit = form.handleSubmit(async ({ email, password }) => {
    await signInWithEmailPassword(email, password);
  });

  return (
    <>
      <form onSubmit={submit} noValidate className="grid gap-4">
        <div className="grid gap-2">
          <Label htmlFor="signin-email" invalid={!!errors.email}>
            Email Address
          </Label>
          <Input
            id="signin-email"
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
          <div className="flex items-center justify-between">
            <Label htmlFor="signin-password" invalid={!!errors.password}>
              Password
            </Label>
            <Button
              type="button"
              variant="link"
              size="sm"
              className="h-auto p-0 text-xs"
              onClick={() => setResetOpen(true)}
            >
              Forgot Password?
            </Button>
          </div>
          <Input
            id="signin-password"
            type="password"
            placeholder="••••••••"
            autoComplete="current-password"
            disabled={disabled}
            aria-invalid={!!errors.password}
            {...form.register("password")}
          />
          <FieldError message={errors.password?.message} />
        </div>
        <Button type="submit" className="w-full" disabled={disabled}>
          {disabled ? <Spinner className="text-primary-foreground" /> : <LogIn />}
          Sign In
        </Button>
      </form>
      <ResetPasswordDialog open={resetOpen} onOpenChange={setResetOpen} />
    </>
  );
}
