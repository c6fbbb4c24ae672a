// Files: references into the app's bucket. This first version holds the handle and references only;
// uploads and downloads are added with the screens that need them.

import type { App } from "./app";

export interface Storage {
  readonly app: App;
  readonly bucket: string;
}

export interface StorageReference {
  readonly storage: Storage;
  readonly fullPath: string;
  readonly name: string;
}

const instances = new Map<string, Storage>();

export function getStorage(app: App): Storage {
  let storage = instances.get(app.name);
  if (!storage) {
    storage = Object.freeze({ app, bucket: app.options.storageBucket ?? "" });
    instances.set(app.name, storage);
  }
  return storage;
}

export function ref(storage: Storage, path = ""): StorageReference {
  const fullPath = path.replace(/^\/+|\/+$/g, "");
  return Object.freeze({ storage, fullPath, name: fullPath.split("/").pop() ?? "" });
}
