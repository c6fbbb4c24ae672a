// What the student area offers the other screen areas: the notebook components the teacher's Student Notes
// screen shares with the Notes screen.
export * from "./notes";
