// The bordered box a user under 18 fills in: the guardian's consent and the guardian's address.

import { Checkbox } from "@/ui/components/checkbox";
import { FieldError } from "@/ui/components/field_error";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { GUARDIAN_CONSENT_TEXT } from "../components/terms_links";

export interface GuardianBoxProps {
  idPrefix: string;
  consent: boolean;
  onConsentChange: (consent: boolean) => void;
  emailInput: React.ComponentProps<"input">;
  disabled: boolean;
  consentError?: string;
  emailError?: string;
}

export function GuardianBox({
  idPrefix,
  consent,
  onConsentChange,
  emailInput,
  disabled,
  consentError,
  emailError,
}: GuardianBoxProps) {
  return (
    <div className="grid gap-3 rounded-md border p-3">
      <div className="flex items-start gap-2">
        <Checkbox
          id={`${idPrefix}-guardian-consent`}
          checked={consent}
          disabled={disabled}
          onCheckedChange={(v) => onConsentChange(v === true)}
          aria-invalid={!!consentError}
        />
        <Label
          htmlFor={`${idPrefix}-guardian-consent`}
          invalid={!!consentError}
          className="text-sm font-normal leading-snug"
        >
          {GUARDIAN_CONSENT_TEXT}
        </Label>
      </div>
      <FieldError message={consentError} />
      <div className="grid gap-2">
        <Label htmlFor={`${idPrefix}-guardian-email`} invalid={!!emailError}>
          Parent/Guardian Email
        </Label>
        <Input
          id={`${idPrefix}-guardian-email`}
          type="email"
          placeholder="guardian@example.com"
          disabled={disabled}
          aria-invalid={!!emailError}
          {...emailInput}
        />
        <FieldError message={emailError} />
      </div>
    </div>
  );
}
