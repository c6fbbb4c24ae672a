// Files: references into the app's bucket, uploads, download addresses and deletion through uvo-backend's
// /v1/storage/ API, with the names of the hosted SDK's modular web API. Every request carries the signed-in
// user's ID token.

import type { App } from "./app";
import { request, type Answer, type BackendRequest } from "./internal/request";
import { getToken } from "./internal/token";
import { StorageError, storageErrorFrom } from "./storage/errors";

export { StorageError } from "./storage/errors";

export interface Storage {
  readonly app: App;
  readonly bucket: string;
}

export interface StorageReference {
  readonly storage: Storage;
  readonly bucket: string;
  readonly fullPath: string;
  readonly name: string;
  readonly parent: StorageReference | null;
  readonly root: StorageReference;
  toString(): string;
}

export interface FullMetadata {
  bucket: string;
  fullPath: string;
  name: string;
  size: number;
  contentType?: string;
  timeCreated: string;
  updated: string;
  md5Hash?: string;
  downloadTokens?: string[];
  ref?: StorageReference;
}

export interface UploadMetadata {
  contentType?: string;
  customMetadata?: Record<string, string>;
}

export interface UploadResult {
  metadata: FullMetadata;
  ref: StorageReference;
}

const instances = new Map<string, Storage>();

export function getStorage(app: App, bucketUrl?: string): Storage {
  const key = `${app.name}|${bucketUrl ?? ""}`;
  let storage = instances.get(key);
  if (!storage) {
    const bucket = (bucketUrl ?? app.options.storageBucket ?? "").replace(/^gs:\/\//, "").replace(/\/+$/, "");
    storage = Object.freeze({ app, bucket });
    instances.set(key, storage);
  }
  return storage;
}

function normalise(path: string): string {
  return path
    .split("/")
    .filter((s) => s.length > 0)
    .join("/");
}

function makeRef(storage: Storage, fullPath: string): StorageReference {
  const path = normalise(fullPath);
  const name = path.split("/").pop() ?? "";
  return Object.freeze({
    storage,
    bucket: storage.bucket,
    fullPath: path,
    name,
    get parent() {
      if (!path) return null;
      return makeRef(storage, path.split("/").slice(0, -1).join("/"));
    },
    get root() {
      return makeRef(storage, "");
    },
    toString() {
      return `gs://${storage.bucket}/${path}`;
    },
  });
}

function isRef(x: Storage | StorageReference): x is StorageReference {
  return "fullPath" in x;
}

/** The path inside the bucket that a download address of this server names, or null. */
function pathFromUrl(url: string): string | null {
  try {
    const u = new URL(url);
    const m = /^\/v1\/storage\/o\/(.+)$/.exec(u.pathname);
    return m ? decodeURIComponent(m[1]) : null;
  } catch {
    return null;
  }
}

/**
 * A reference: `ref(storage)` is the bucket's root, `ref(storage, "a/b")` a path (or a gs:// or download
 * address), `ref(parentRef, "child/path")` a path below another reference.
 */
export function ref(storageOrRef: Storage | StorageReference, path?: string): StorageReference {
  if (isRef(storageOrRef)) {
    return makeRef(storageOrRef.storage, `${storageOrRef.fullPath}/${path ?? ""}`);
  }
  const p = path ?? "";
  if (/^gs:\/\//.test(p)) return makeRef(storageOrRef, p.replace(/^gs:\/\/[^/]+\/?/, ""));
  if (/^https?:\/\//.test(p)) {
    const fromUrl = pathFromUrl(p);
    if (fromUrl === null)
      throw new StorageError("storage/invalid-url", `The address ${p} is not a file address of this app.`);
    return makeRef(storageOrRef, fromUrl);
  }
  return makeRef(storageOrRef, p);
}

function objectUrl(r: StorageReference): string {
  return `${r.storage.app.backendOrigin}/v1/storage/o/${encodeURIComponent(r.fullPath)}`;
}

/** Sends a request about the file `r` with the signed-in user's token; a refusal becomes the StorageError for it. */
async function send(r: StorageReference, url: string, init: Omit<BackendRequest, "token"> = {}): Promise<Answer> {
  const token = await getToken(r.storage.app);
  return request(
    url,
    { ...init, token },
    {
      unreachable: (cause) =>
        new StorageError("storage/retry-limit-exceeded", "The server could not be reached. Please try again.", cause),
      rejected: (answer) => (answer.ok ? null : storageErrorFrom(answer.status, answer.json, r.fullPath)),
    },
  );
}

interface ServerMeta {
  name: string;
  bucket: string;
  fullPath: string;
  size: number;
  contentType: string;
  timeCreated: string;
  updated: string;
  md5Hash: string;
  downloadTokens: string;
}

function toMetadata(r: StorageReference, m: ServerMeta): FullMetadata {
  return {
    bucket: r.storage.bucket,
    fullPath: m.fullPath,
    name: r.name,
    size: m.size,
    contentType: m.contentType,
    timeCreated: m.timeCreated,
    updated: m.updated,
    md5Hash: m.md5Hash,
    downloadTokens: m.downloadTokens ? [m.downloadTokens] : [],
    ref: r,
  };
}

function requireFile(r: StorageReference): void {
  if (!r.fullPath)
    throw new StorageError("storage/invalid-root-operation", "This operation needs a file, not the bucket's root.");
}

/** Uploads `data` to the reference's path, replacing what is there. */
export async function uploadBytes(
  r: StorageReference,
  data: Blob | Uint8Array | ArrayBuffer,
  metadata: UploadMetadata = {},
): Promise<UploadResult> {
  requireFile(r);
  const blobType = typeof Blob !== "undefined" && data instanceof Blob ? data.type : "";
  const contentType = metadata.contentType || blobType || "application/octet-stream";
  const body: BodyInit = data instanceof Uint8Array ? new Uint8Array(data) : (data as Blob | ArrayBuffer);
  const url = `${r.storage.app.backendOrigin}/v1/storage/o?name=${encodeURIComponent(r.fullPath)}`;
  const answer = await send(r, url, { method: "POST", body, contentType });
  return { metadata: toMetadata(r, answer.json as ServerMeta), ref: r };
}

/** The file's metadata. */
export async function getMetadata(r: StorageReference): Promise<FullMetadata> {
  requireFile(r);
  const answer = await send(r, objectUrl(r));
  return toMetadata(r, answer.json as ServerMeta);
}

/** The long-lived address of the file's content; it carries the file's own secret token. */
export async function getDownloadURL(r: StorageReference): Promise<string> {
  const meta = await getMetadata(r);
  const token = meta.downloadTokens?.[0];
  if (!token) throw new StorageError("storage/no-download-url", "The file has no download address.");
  return `${objectUrl(r)}?alt=media&token=${encodeURIComponent(token)}`;
}

/** The file's content. */
export async function getBytes(r: StorageReference): Promise<ArrayBuffer> {
  requireFile(r);
  const answer = await send(r, `${objectUrl(r)}?alt=media`, { read: "bytes" });
  return answer.bytes!;
}

/** Deletes the file. */
export async function deleteObject(r: StorageReference): Promise<void> {
  requireFile(r);
  await send(r, objectUrl(r), { method: "DELETE" });
}
