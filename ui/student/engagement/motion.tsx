"use client";

// The motion context: how lively the interface may be (the dial), whether the system asks for reduced
// motion (followed live) and whether celebrations are allowed. The provider marks the page root with
// `data-amp` while it is mounted.

import { createContext, useContext, useEffect, useState, type ReactNode } from "react";

export interface Motion {
  dial: number;
  reducedMotion: boolean;
  moments: boolean;
}

const REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

const MotionContext = createContext<Motion>({ dial: 3, reducedMotion: false, moments: true });

export function useMotion(): Motion {
  return useContext(MotionContext);
}

function readReducedMotion(): boolean {
  try {
    return (
      typeof window !== "undefined" &&
      typeof window.matchMedia === "function" &&
      window.matchMedia(REDUCED_MOTION_QUERY).matches
    );
  } catch {
    return false;
  }
}

/** True while the system asks for reduced motion; follows changes live. */
export function useReducedMotion(): boolean {
  const [reduced, setReduced] = useState(false);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(REDUCED_MOTION_QUERY);
    const update = () => setReduced(query.matches);
    update();
    query.addEventListener?.("change", update);
    return () => query.removeEventListener?.("change", update);
  }, []);
  return reduced;
}

export function MotionProvider({ dial, children }: { dial: number; children: ReactNode }) {
  const reducedMotion = useReducedMotion();
  useEffect(() => {
    const root = document.documentElement;
    const previous = root.getAttribute("data-amp");
    root.setAttribute("data-amp", String(dial));
    return () => {
      if (previous === null) root.removeAttribute("data-amp");
      else root.setAttribute("data-amp", previous);
    };
  }, [dial]);
  return <MotionContext.Provider value={{ dial, reducedMotion, moments: true }}>{children}</MotionContext.Provider>;
}

export { readReducedMotion };
