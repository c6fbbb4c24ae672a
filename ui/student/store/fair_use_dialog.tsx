"use client";

// "Uvo Coins Terms & Conditions": the link and the fair-use policy it opens.
import { useState } from "react";
import { Button } from "@/ui/components/button";
import { Dialog, DialogClose, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/ui/components/dialog";

export function FairUseLink() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button variant="link" className="h-auto p-0 text-sm" onClick={() => setOpen(true)}>
        Uvo Coins Terms &amp; Conditions
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Uvo Coins Fair Use Policy</DialogTitle>
          </DialogHeader>
          <div className="space-y-3 text-sm">
            <p>
              Uvo Coins are designed to reward genuine engagement and learning on the platform. Actions like creating
              notes, mastering songs, and sharing resources should be authentic.
            </p>
            <p>
              We have systems in place to monitor coin generation. Any attempts to game the system by spamming actions
              (e.g., creating hundreds of empty notes) will be detected. Accounts found to be abusing the system may
              have their coin balance reset or face other restrictions.
            </p>
            <p className="font-bold">Let&apos;s keep it fair and fun for everyone. Happy learning!</p>
          </div>
          <DialogFooter>
            <DialogClose asChild>
              <Button>I Understand</Button>
            </DialogClose>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}
