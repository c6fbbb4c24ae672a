"use client";

// "Danger Zone": deleting the account after typing "DELETE"; the session layer checks the links first.
import { AlertTriangle } from "lucide-react";
import { useState } from "react";
import { deletionConfirmed } from "@/data/accounts/settings_rules";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/ui/components/card";
import {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/components/dialog";
import { Input } from "@/ui/components/input";
import { Spinner } from "@/ui/components/spinner";
import { useAuth } from "../session_layer";

export function DangerZoneSection() {
  const { deleteUserAccount } = useAuth();
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState("");
  const [deleting, setDeleting] = useState(false);

  const remove = async () => {
    setDeleting(true);
    try {
      await deleteUserAccount();
    } finally {
      setDeleting(false);
    }
  };

  return (
    <Card className="border-destructive">
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-destructive">
          <AlertTriangle className="h-5 w-5" aria-hidden /> Danger Zone
        </CardTitle>
      </CardHeader>
      <CardContent className="space-y-2">
        <Button
          variant="destructive"
          onClick={() => {
            setTyped("");
            setOpen(true);
          }}
        >
          Delete My Account
        </Button>
        <p className="text-sm text-muted-foreground">Permanently remove your account and all associated data.</p>
      </CardContent>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Are you absolutely sure?</DialogTitle>
            <DialogDescription>
              This action cannot be undone. This will permanently delete your account, including all your songs, notes,
              and profile data. To confirm, please type <strong>DELETE</strong> in the box below.
            </DialogDescription>
          </DialogHeader>
          <Input
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            placeholder="Type DELETE to confirm"
            aria-label="Type DELETE to confirm"
          />
          <DialogFooter>
            <DialogClose asChild>
              <Button variant="outline">Cancel</Button>
            </DialogClose>
            <Button
              variant="destructive"
              disabled={!deletionConfirmed(typed) || deleting}
              onClick={() => void remove()}
            >
              {deleting && <Spinner className="h-4 w-4" label="Deleting" />}
              Delete My Account
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </Card>
  );
}
