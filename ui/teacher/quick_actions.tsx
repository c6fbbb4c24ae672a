"use client";

// The student screens' "Quick Actions" menu: the other screens about the same student.

import { ChevronDown } from "lucide-react";
import Link from "next/link";
import { Button } from "@/ui/components/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/ui/components/dropdown_menu";

export type StudentScreen = "profile" | "songs" | "notes";

const ENTRIES: { key: StudentScreen; label: string; href: string }[] = [
  { key: "profile", label: "View Profile", href: "/teacher/student-profile?id=" },
  { key: "songs", label: "Manage Songs", href: "/teacher/student-songs?id=" },
  { key: "notes", label: "Manage Notes", href: "/teacher/student-notes?id=" },
];

export function QuickActions({ studentUid, current }: { studentUid: string; current: StudentScreen }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="outline">
          Quick Actions <ChevronDown aria-hidden />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuLabel>Go To...</DropdownMenuLabel>
        <DropdownMenuSeparator />
        {ENTRIES.map((e) =>
          e.key === current ? (
            <DropdownMenuItem key={e.key} disabled>
              {e.label}
            </DropdownMenuItem>
          ) : (
            <DropdownMenuItem key={e.key} asChild>
              <Link href={e.href + encodeURIComponent(studentUid)}>{e.label}</Link>
            </DropdownMenuItem>
          ),
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
