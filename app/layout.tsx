import type { Metadata } from "next";
import "./globals.css";

export const metadata: Metadata = {
  title: "Uvo Studio",
  description: "Songs, notes, lessons and rewards for music students and their teachers.",
};

export default function RootLayout({ children }: Readonly<{ children: React.ReactNode }>) {
  return (
    <html lang="en">
      <body className="antialiased">{children}</body>
    </html>
  );
}
