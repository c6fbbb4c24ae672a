"use client";

// "Reset Your Password": asks the session layer to send the reset mail; closes and clears on success only.

import { zodResolver } from "@hookform/resolvers/zod";
import { Send } from "lucide-react";
import { Dialog } from "radix-ui";
import { useForm } from "react-hook-form";
import { Button } from "@/ui/components/button";
import { Spinner } from "@/ui/components/spinner";
import { FieldError } from "@/ui/components/field_error";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { resetSchema, type ResetValues } from "../forms/schemas";
import { useAuth } from "../session_layer/auth_context";

export function ResetPasswordDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { sendPasswordReset } = useAuth();
  const form = useForm<ResetValues>({ resolver: zodResolver(resetSchema), defaultValues: { resetEmail: "" } });
  const sending = form.formState.isSubmitting;
  const error = form.formState.errors.resetEmail?.message;

  const submit = form.handleSubmit(async ({ resetEmail }) => {
    if (await sendPasswordReset(resetEmail)) {
      form.reset({ resetEmail: "" });
      onOpenChange(false);
    }
  });

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !sending && onOpenChange(next)}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/80" />
        <Dialog.Content className="fixed left-1/2 top-1/2 z-50 grid w-full max-w-md -translate-x-1/2 -translate-y-1/2 gap-4 rounded-lg border bg-background p-6 shadow-lg">
          <Dialog.Title className="text-lg font-semibold">Reset Your Password</Dialog.Title>
          <Dialog.Description className="text-sm text-muted-foreground">
            Enter your email address and we will send you a link to reset your password.
          </Dialog.Description>
          <form onSubmit={submit} noValidate className="grid gap-4">
            <div className="grid gap-2">
              <Label htmlFor="reset-email" invalid={!!error}>
                Email
              </Label>
              <Input
                id="reset-email"
                type="email"
                placeholder="you@example.com"
                disabled={sending}
                aria-invalid={!!error}
                {...form.register("resetEmail")}
              />
              <FieldError message={error} />
            </div>
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" disabled={sending} onClick={() => onOpenChange(false)}>
                Cancel
              </Button>
              <Button type="submit" disabled={sending}>
                {sending ? <Spinner className="text-primary-foreground" /> : <Send />}
                Send Reset Link
              </Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
