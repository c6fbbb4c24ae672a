// A resource as the screen holds it: the stored fields and its id.
import type { Resource } from "@/data/types";

export type ResourceItem = Resource & { id: string };
