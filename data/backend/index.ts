// Every shared backend handle. Screens may import the narrower modules to keep their bundles small.
export { app } from "./app";
export { auth, googleProvider, appleProvider } from "./auth";
export { db } from "./db";
export { storage } from "./storage";
export { functionsEU, callable } from "./functions";
