"use client";

// One confetti burst over the whole window: 500 pieces released once, never recycled; the layer follows the
// window's size, lets the pointer through, and is removed when the last piece has fallen.
import { useEffect, useState } from "react";
import Confetti from "react-confetti";

function windowSize() {
  return { width: window.innerWidth, height: window.innerHeight };
}

export function ConfettiBurst({ onDone }: { onDone: () => void }) {
  const [size, setSize] = useState(windowSize);
  useEffect(() => {
    const onResize = () => setSize(windowSize());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return (
    <Confetti
      data-testid="confetti"
      width={size.width}
      height={size.height}
      numberOfPieces={500}
      recycle={false}
      onConfettiComplete={() => onDone()}
      style={{ position: "fixed", inset: 0, zIndex: 9999, pointerEvents: "none" }}
    />
  );
}
