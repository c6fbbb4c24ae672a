// Whether an account is the administrator: its address equals the configured administrator address. The
// server decides every access on its own; this only decides what a screen shows.

import { settings } from "../config";

export function isAdministratorEmail(
  email: string | null | undefined,
  adminEmail: string = settings.adminEmail,
): boolean {
  return typeof email === "string" && adminEmail !== "" && email === adminEmail;
}
