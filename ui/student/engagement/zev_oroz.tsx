"use client";

// The engagement kit's root: the motion dial at 3, the sound palette with sounds on by default, and the
// program's mark for everything below.

import type { ReactNode } from "react";
import { MarkProvider, UvoProgramMark } from "./mark";
import { MotionProvider } from "./motion";
import { SoundProvider } from "./sound";
import { SOUND_PALETTE } from "./sound_palette";

export function ZevOroz({ children }: { children: ReactNode }) {
  return (
    <MotionProvider dial={3}>
      <SoundProvider palette={SOUND_PALETTE} defaultOn>
        <MarkProvider value={UvoProgramMark}>{children}</MarkProvider>
      </SoundProvider>
    </MotionProvider>
  );
}
