// Choosing and storing a feedback item's files. Pure.

import { paths } from "../defaults";

export const MAX_ATTACHMENTS = 3;
/** A file must be smaller than this (10 MiB). */
export const ATTACHMENT_SIZE_LIMIT = 10_485_760;
export const ATTACHMENT_ACCEPT = "image/png, image/jpeg, audio/mpeg, video/mp4";

export interface FileLike {
  name: string;
  size: number;
  type: string;
}

/**
 * Adds a new choice of files to the selection. Files of 10 MiB or more are left out silently; a choice that
 * would bring the selection over three files is refused whole (`refused` true, selection unchanged).
 */
export function addToSelection<F extends FileLike>(
  selected: readonly F[],
  chosen: readonly F[],
): { selection: F[]; refused: boolean } {
  if (selected.length + chosen.length > MAX_ATTACHMENTS) return { selection: [...selected], refused: true };
  return { selection: [...selected, ...chosen.filter((f) => f.size < ATTACHMENT_SIZE_LIMIT)], refused: false };
}

/** "Selected: <name> (<size in MB, two decimals> MB)". */
export function selectedFileLine(file: FileLike): string {
  return `Selected: ${file.name} (${(file.size / (1024 * 1024)).toFixed(2)} MB)`;
}

const KEY_ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";

/**
 * The storage path of one attachment. The file is stored under a generated key (upload time and random
 * characters), never under its own name, which is kept in the attachment record instead.
 */
export function attachmentPath(
  uid: string,
  itemId: string,
  epochMillis: number,
  random: () => number = Math.random,
): string {
  let key = "";
  for (let i = 0; i < 12; i++) key += KEY_ALPHABET[Math.floor(random() * KEY_ALPHABET.length) % KEY_ALPHABET.length];
  return paths.feedbackAttachment(uid, itemId, `${epochMillis}-${key}`);
}

/** The media type shown beside an attachment: the part after "/". */
export function mediaSubtype(type: string): string {
  const slash = type.indexOf("/");
  return slash >= 0 ? type.slice(slash + 1) : type;
}
