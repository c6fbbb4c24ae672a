// The file storage handle.
import { getStorage } from "@/backend/sdk/storage";
import { app } from "./app";

export const storage = getStorage(app);
