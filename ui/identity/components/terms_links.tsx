// The terms tick box's label: "I agree to the Terms & Conditions and Privacy Policy." with both pages in new tabs.

import { settings } from "@/data/config";

const site = settings.websiteUrl.replace(/\/$/, "");
export const TERMS_URL = `${site}/terms`;
export const PRIVACY_URL = `${site}/privacy`;

export function TermsText() {
  return (
    <>
      I agree to the{" "}
      <a
        href={TERMS_URL}
        target="_blank"
        rel="noopener noreferrer"
        className="text-primary underline-offset-4 hover:underline"
      >
        Terms &amp; Conditions
      </a>{" "}
      and{" "}
      <a
        href={PRIVACY_URL}
        target="_blank"
        rel="noopener noreferrer"
        className="text-primary underline-offset-4 hover:underline"
      >
        Privacy Policy
      </a>
      .
    </>
  );
}

export const GUARDIAN_CONSENT_TEXT =
  "My parent or guardian has read the Terms & Privacy Policy and consents to me using Uvo Studio.";
export const MARKETING_TEXT = "I agree to receive news and marketing materials.";
