// Server functions in region "europe-west1" and `callable`, the way screens call them.
import { getFunctions, httpsCallable } from "@/backend/sdk/functions";
import { app } from "./app";

export const functionsEU = getFunctions(app, "europe-west1");

/** A function that calls the server function `name` and completes with the `data` of its result; errors pass unchanged. */
export function callable<Req = unknown, Res = unknown>(name: string): (data: Req) => Promise<Res> {
  const fn = httpsCallable<Req, Res>(functionsEU, name);
  return async (data: Req) => (await fn(data)).data;
}
