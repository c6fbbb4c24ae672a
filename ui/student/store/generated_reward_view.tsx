"use client";

// What a generate reward made: the poem as text, the avatar as a picture (an SVG inside an <img>, where it
// cannot run anything).
import { avatarImageSrc, type GeneratedReward } from "@/data/coins/generated_rewards";
import { Button } from "@/ui/components/button";
import {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/components/dialog";

export function GeneratedRewardDialog({
  title,
  made,
  open,
  onOpenChange,
}: {
  title: string;
  made: GeneratedReward | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}) {
  return (
    <Dialog open={open && !!made} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          {made?.prompt ? <DialogDescription>{"Your prompt: " + made.prompt}</DialogDescription> : null}
        </DialogHeader>
        {made?.type === "poem" && (
          <pre data-testid="generated-poem" className="whitespace-pre-wrap font-serif text-sm leading-relaxed">
            {made.poem}
          </pre>
        )}
        {made?.type === "avatar" && (
          // eslint-disable-next-line @next/next/no-img-element
          <img
            data-testid="generated-avatar"
            src={avatarImageSrc(made.svg)}
            alt="Your AI profile avatar"
            className="mx-auto h-64 w-64 rounded-full"
          />
        )}
        <DialogFooter>
          {made?.type === "avatar" && (
            <Button variant="outline" asChild>
              <a href={avatarImageSrc(made.svg)} download="uvo-avatar.svg">
                Download
              </a>
            </Button>
          )}
          <DialogClose asChild>
            <Button>Close</Button>
          </DialogClose>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
