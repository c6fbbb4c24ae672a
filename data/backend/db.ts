// The database handle (collections and documents: data/types.ts).
import { getFirestore } from "@/backend/sdk/firestore";
import { app } from "./app";

export const db = getFirestore(app);
