"use client";

// "Complete Your Profile": after a first Google or Apple sign-in without a profile, asks for the date of birth,
// a guardian's consent under 18, the terms and the role. Mounted once by the root layout.

import { GraduationCap, Presentation } from "lucide-react";
import { Dialog } from "radix-ui";
import { useState } from "react";
import type { Role } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Spinner } from "@/ui/components/spinner";
import { Checkbox } from "@/ui/components/checkbox";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { MARKETING_TEXT, TermsText } from "../components/terms_links";
import { isUnder18, isValidBirthDate, todayUtc } from "../forms/birth_date";
import { canChooseRole } from "../forms/schemas";
import { signUpDetails } from "../forms/sign_up_details";
import { GuardianBox } from "../login/guardian_box";
import { useAuth } from "../session_layer/auth_context";

const ROLE_BUTTONS: { role: Role; label: string; Icon: typeof GraduationCap }[] = [
  { role: "student", label: "I'm a Student", Icon: GraduationCap },
  { role: "teacher", label: "I'm a Teacher", Icon: Presentation },
];

export function RoleSelectionDialog() {
  const { showRoleSelectionDialog, setShowRoleSelectionDialog, completeGoogleUserSetup } = useAuth();
  const [birthDate, setBirthDate] = useState("");
  const [guardianConsent, setGuardianConsent] = useState(false);
  const [guardianEmail, setGuardianEmail] = useState("");
  const [terms, setTerms] = useState(false);
  const [marketing, setMarketing] = useState(true);
  const [busy, setBusy] = useState(false);

  const minor = isValidBirthDate(birthDate) && isUnder18(birthDate);
  const enabled = !busy && canChooseRole({ birthDate, guardianConsent, guardianEmail, terms });

  const choose = async (role: Role) => {
    setBusy(true);
    try {
      await completeGoogleUserSetup(role, marketing, signUpDetails(birthDate, guardianEmail));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog.Root open={showRoleSelectionDialog}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/80" />
        <Dialog.Content
          className="fixed left-1/2 top-1/2 z-50 grid max-h-[95vh] w-full max-w-lg -translate-x-1/2 -translate-y-1/2 gap-4 overflow-y-auto rounded-lg border bg-background p-6 shadow-lg"
          onInteractOutside={(e) => e.preventDefault()}
          onEscapeKeyDown={(e) => {
            e.preventDefault();
            if (!busy) setShowRoleSelectionDialog(false);
          }}
        >
          <div className="grid gap-1.5 text-center">
            <Dialog.Title className="text-lg font-semibold">Complete Your Profile</Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">
              Welcome to Uvo Studio! Just one last step. Please tell us who you are.
            </Dialog.Description>
          </div>
          <div className="grid gap-2">
            <Label htmlFor="role-birth-date">Date of Birth</Label>
            <Input
              id="role-birth-date"
              type="date"
              max={todayUtc()}
              value={birthDate}
              disabled={busy}
              onChange={(e) => setBirthDate(e.target.value)}
            />
          </div>
          {minor ? (
            <GuardianBox
              idPrefix="role"
              consent={guardianConsent}
              onConsentChange={setGuardianConsent}
              emailInput={{ value: guardianEmail, onChange: (e) => setGuardianEmail(e.target.value) }}
              disabled={busy}
            />
          ) : null}
          <div className="grid grid-cols-2 gap-4">
            {ROLE_BUTTONS.map(({ role, label, Icon }) => (
              <Button
                key={role}
                type="button"
                variant="outline"
                className="h-24 flex-col gap-2 text-base [&_svg]:size-8"
                disabled={!enabled}
                onClick={() => choose(role)}
              >
                {busy ? <Spinner /> : <Icon />}
                {label}
              </Button>
            ))}
          </div>
          <div className="h-px bg-border" role="separator" />
          <div className="grid gap-1">
            <div className="flex items-start gap-2">
              <Checkbox id="role-terms" checked={terms} disabled={busy} onCheckedChange={(v) => setTerms(v === true)} />
              <Label htmlFor="role-terms" className="font-normal leading-snug">
                <TermsText />
              </Label>
            </div>
            {!terms ? <p className="text-xs text-destructive">You must accept to continue.</p> : null}
          </div>
          <div className="flex items-start gap-2">
            <Checkbox
              id="role-marketing"
              checked={marketing}
              disabled={busy}
              onCheckedChange={(v) => setMarketing(v === true)}
            />
            <Label htmlFor="role-marketing" className="font-normal leading-snug">
              {MARKETING_TEXT}
            </Label>
          </div>
          {busy ? <p className="text-center text-sm text-muted-foreground">Finalizing your setup...</p> : null}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
