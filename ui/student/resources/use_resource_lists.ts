"use client";

// The screen's live lists: shared approved resources, the user's own private ones and, for teachers, the
// review queue. Each listener is detached when the user or role changes or the screen closes.

import { useEffect, useState } from "react";
import {
  listenOwnPrivateResources,
  listenPendingResources,
  listenSharedResources,
} from "@/data/resources/resource_store";
import { toast } from "@/ui/frame";
import type { ResourceItem } from "./resource_item";

export interface ResourceLists {
  shared: ResourceItem[];
  ownPrivate: ResourceItem[];
  pending: ResourceItem[];
}

export function useResourceLists(uid: string | null, isTeacher: boolean): ResourceLists {
  const [shared, setShared] = useState<ResourceItem[]>([]);
  const [ownPrivate, setOwnPrivate] = useState<ResourceItem[]>([]);
  const [pending, setPending] = useState<ResourceItem[]>([]);

  useEffect(() => {
    if (!uid) return;
    return listenSharedResources(setShared, (error) => {
      console.error("Error fetching public resources:", error);
      toast({ title: "Error", description: "Could not fetch public resources.", variant: "destructive" });
    });
  }, [uid]);

  useEffect(() => {
    if (!uid) return;
    return listenOwnPrivateResources(uid, setOwnPrivate, (error) => {
      console.error("Error fetching private resources:", error);
      toast({ title: "Error", description: "Could not fetch your private resources.", variant: "destructive" });
    });
  }, [uid]);

  useEffect(() => {
    if (!uid || !isTeacher) return;
    return listenPendingResources(setPending, (error) => {
      console.error("Error fetching pending resources:", error);
      toast({ title: "Error", description: "Could not fetch pending resources.", variant: "destructive" });
    });
  }, [uid, isTeacher]);

  return { shared, ownPrivate, pending: isTeacher ? pending : [] };
}
