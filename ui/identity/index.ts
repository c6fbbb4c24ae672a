// What the identity area offers the other screen areas: the session layer, read through `useAuth` under
// `AuthProvider`. Other areas import identity only through this file; the lint configuration keeps it so.
export { AuthProvider, useAuth, type AuthContextValue, type SignUpDetails } from "./session_layer";
