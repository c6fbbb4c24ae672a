// Opens an address with the system's default handler (desktop shell only).
import { invoke } from "./core";

export function openUrl(url: string): Promise<void> {
  return invoke<void>("plugin:opener|open_url", { url, with: undefined });
}
