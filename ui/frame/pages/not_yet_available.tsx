// Shown inside the frame for a screen that this build does not include yet.

import { Construction } from "lucide-react";
import { Card, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";

export function NotYetAvailable({ title }: { title: string }) {
  return (
    <div className="mx-auto max-w-xl py-12">
      <Card>
        <CardHeader className="items-center text-center">
          <Construction className="mb-2 h-10 w-10 text-muted-foreground" aria-hidden />
          <CardTitle>{title}</CardTitle>
          <CardDescription>This screen is not yet available in this version of Uvo Studio.</CardDescription>
        </CardHeader>
      </Card>
    </div>
  );
}
