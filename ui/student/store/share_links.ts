// The share panel's addresses: WhatsApp's public send-message address and a mail draft.

export const SHARE_MESSAGE = "Check out Uvo Studio, an awesome platform for music students and teachers!";
export const SHARE_SUBJECT = "Check out Uvo Studio";

export function whatsAppShareUrl(webAddress: string): string {
  return "https://api.whatsapp.com/send?text=" + encodeURIComponent(SHARE_MESSAGE + " " + webAddress);
}

export function emailShareUrl(webAddress: string): string {
  return (
    "mailto:?subject=" +
    encodeURIComponent(SHARE_SUBJECT) +
    "&body=" +
    encodeURIComponent(SHARE_MESSAGE + "\n\n" + webAddress)
  );
}
