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

/** The StorageError for a failed answer of the server. */
export async function storageErrorFrom(response: Response, path: string): Promise<StorageError> {
  let message = "";
  try {
    const body = (await response.json()) as { error?: { message?: string } };
    message = body.error?.message ?? "";
  } catch {
    message = "";
  }
  switch (response.status) {
    case 401:
      return new StorageError("storage/unauthenticated", message || "User is not authenticated, please authenticate and try again.");
    case 403:
      return new StorageError("storage/unauthorized", message || `User does not have permission to access '${path}'.`);
    case 404:
      return new StorageError("storage/object-not-found", message || `Object '${path}' does not exist.`);
    case 413:
      return new StorageError("storage/unauthorized", message || "The file is too large.");
    case 400:
      return new StorageError("storage/invalid-argument", message || "Invalid argument.");
    default:
      return new StorageError("storage/unknown", message || "An unknown error occurred, please check the server response.");
  }
}
