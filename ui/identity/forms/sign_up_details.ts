// What a sign-up form or the role dialog hands to the session layer: the date of birth as midnight UTC and
// the guardian's address only for users under 18 (a stored address is the record of consent).

import type { SignUpDetails } from "@/data/accounts/profile_store";
import { isUnder18, readBirthDate } from "./birth_date";

export function signUpDetails(birthDateText: string, guardianEmail: string, now: Date = new Date()): SignUpDetails {
  const birthDate = readBirthDate(birthDateText);
  return {
    birthDate,
    guardianEmail: isUnder18(birthDateText, now) ? guardianEmail.trim() || null : null,
  };
}
