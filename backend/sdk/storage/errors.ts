// The error every storage operation rejects with: `code` is "storage/…" as the hosted SDK names it.

export class StorageError extends Error {
  readonly customData: { serverResponse: string | null };
  constructor(
    readonly code: string,
    message: string,
    readonly cause?: unknown,
  ) {
    super(message);
    this.name = "FirebaseError";
    this.customData = { serverResponse: null };
  }
}

/** The StorageError for a failed answer of the server: its HTTP status and its body parsed as JSON. */
export function storageErrorFrom(status: number, body: unknown, path: string): StorageError {
  const message = (body as { error?: { message?: string } } | null | undefined)?.error?.message ?? "";
  switch (status) {
    case 401:
      return new StorageError(
        "storage/unauthenticated",
        message || "User is not authenticated, please authenticate and try again.",
      );
    case 403:
      return new StorageError("storage/unauthorized", message || `User does not have permission to access '${path}'.`);
    case 404:
      return new StorageError("storage/object-not-found", message || `Object '${path}' does not exist.`);
    case 413:
      return new StorageError("storage/unauthorized", message || "The file is too large.");
    case 400:
      return new StorageError("storage/invalid-argument", message || "Invalid argument.");
    default:
      return new StorageError(
        "storage/unknown",
        message || "An unknown error occurred, please check the server response.",
      );
  }
}
