// The session layer's public face.
export { AuthProvider } from "./auth_provider";
export { useAuth, type AuthContextValue } from "./auth_context";
export type { SignUpDetails } from "@/data/accounts/profile_store";
