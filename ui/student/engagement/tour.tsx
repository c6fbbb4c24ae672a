"use client";

// A guided tour: each step spotlights the element whose `data-tour-id` is the step's target and explains it
// in a card beside it. Escape closes; Right arrow or Enter goes on; Left arrow goes back.

import { X } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import {
  placeTourCard,
  sameBox,
  spotlightBox,
  TOUR_CARD_DEFAULT_HEIGHT,
  TOUR_CARD_WIDTH,
  type Box,
} from "./tour_placement";

export interface TourStep {
  target: string;
  title: string;
  body: string;
  advance?: "next" | "click";
}

export interface TourDefinition {
  id: string;
  title: string;
  description?: string;
  steps: TourStep[];
}

export interface TourProps {
  tour: TourDefinition;
  open: boolean;
  onClose: () => void;
  onComplete?: (tourId: string) => void;
}

function findTarget(target: string): Element | null {
  return document.querySelector(`[data-tour-id="${CSS.escape(target)}"]`);
}

export function Tour({ tour, open, onClose, onComplete }: TourProps) {
  const [index, setIndex] = useState(0);
  const [box, setBox] = useState<Box | null>(null);
  const [cardHeight, setCardHeight] = useState(TOUR_CARD_DEFAULT_HEIGHT);
  const [viewport, setViewport] = useState({ width: 1024, height: 768 });
  const cardRef = useRef<HTMLDivElement>(null);
  const steps = tour.steps;
  const step = steps[Math.min(index, steps.length - 1)];
  const last = index >= steps.length - 1;

  // Opening the tour, or another tour, starts at step 1.
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (open) setIndex(0);
  }, [open, tour.id]);

  const next = useCallback(() => {
    if (last) {
      onComplete?.(tour.id);
      onClose();
    } else setIndex((i) => Math.min(i + 1, steps.length - 1));
  }, [last, onClose, onComplete, tour.id, steps.length]);
  const back = useCallback(() => setIndex((i) => Math.max(0, i - 1)), []);

  // Follow the target every frame: it may appear, move or change size at any time.
  useEffect(() => {
    if (!open || !step) return;
    let frame = 0;
    let current: Box | null = null;
    let clickTarget: Element | null = null;
    const onTargetClick = () => {
      setTimeout(() => setIndex((i) => Math.min(i + 1, steps.length - 1)), 0);
    };
    const tick = () => {
      const el = findTarget(step.target);
      const nextBox = el ? spotlightBox(el.getBoundingClientRect()) : null;
      if (!sameBox(current, nextBox)) {
        current = nextBox;
        setBox(nextBox);
      }
      if (step.advance === "click" && el !== clickTarget) {
        clickTarget?.removeEventListener("click", onTargetClick);
        el?.addEventListener("click", onTargetClick);
        clickTarget = el;
      }
      setViewport((v) =>
        v.width === window.innerWidth && v.height === window.innerHeight
          ? v
          : { width: window.innerWidth, height: window.innerHeight },
      );
      frame = requestAnimationFrame(tick);
    };
    tick();
    return () => {
      cancelAnimationFrame(frame);
      clickTarget?.removeEventListener("click", onTargetClick);
    };
  }, [open, step, steps.length]);

  useLayoutEffect(() => {
    if (!open) return;
    const h = cardRef.current?.offsetHeight;
    // The card's height is known only once it is drawn.
    if (h && h !== cardHeight) setCardHeight(h);
  }, [open, index, cardHeight]);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
      else if (e.key === "ArrowRight" || e.key === "Enter") next();
      else if (e.key === "ArrowLeft") back();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, next, back, onClose]);

  if (!open || !step) return null;
  const place = placeTourCard(box, viewport, cardHeight);
  return (
    <div className="fixed inset-0" style={{ zIndex: 80 }}>
      {box ? (
        <div
          aria-hidden
          className="pointer-events-none fixed rounded-md border-2 border-primary ring-4 ring-blue-400/30 transition-all duration-150"
          style={{
            top: box.top,
            left: box.left,
            width: box.width,
            height: box.height,
            boxShadow: "0 0 0 9999px rgba(0,0,0,0.55)",
          }}
        />
      ) : (
        <div aria-hidden className="fixed inset-0 bg-black/55" />
      )}
      <div
        ref={cardRef}
        role="dialog"
        aria-label={tour.title}
        className="fixed rounded-lg border bg-popover p-4 text-popover-foreground shadow-lg"
        style={{ top: place.top, left: place.left, width: TOUR_CARD_WIDTH, maxWidth: "calc(100vw - 1.75rem)" }}
      >
        <div className="mb-2 flex items-center justify-between">
          <span className="text-xs uppercase tracking-wide text-muted-foreground">
            {tour.title} · {index + 1}/{steps.length}
          </span>
          <button
            type="button"
            aria-label="Skip tour"
            onClick={onClose}
            className="rounded p-1 text-muted-foreground hover:bg-muted"
          >
            <X className="h-4 w-4" aria-hidden />
          </button>
        </div>
        <h3 className="font-semibold">{step.title}</h3>
        <p className="mt-1 text-sm text-muted-foreground">{step.body}</p>
        {step.advance === "click" && (
          <p className="mt-2 text-xs text-muted-foreground">Click the highlighted control to continue.</p>
        )}
        <div className="mt-4 flex justify-end gap-2">
          <button
            type="button"
            onClick={back}
            disabled={index === 0}
            className="rounded-md border px-3 py-1.5 text-sm disabled:opacity-50"
          >
            Back
          </button>
          <button
            type="button"
            onClick={next}
            className="rounded-md bg-primary px-3 py-1.5 text-sm text-primary-foreground"
          >
            {last ? "Done" : "Next"}
          </button>
        </div>
      </div>
    </div>
  );
}
