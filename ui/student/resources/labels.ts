// Resource labels: the comma-separated text of the dialog, normalised (trimmed, lower-cased, empty parts
// dropped, sorted; a repeated label is kept), and the chips that add or remove one label.

/** The stored labels of a labels text. */
export function normaliseLabels(text: string): string[] {
  return text
    .split(",")
    .map((part) => part.trim().toLowerCase())
    .filter((part) => part !== "")
    .sort((a, b) => a.localeCompare(b));
}

/** The labels text with `label` added when absent, or removed (every occurrence) when present. */
export function toggleLabel(text: string, label: string): string {
  const labels = normaliseLabels(text);
  const wanted = label.trim().toLowerCase();
  const next = labels.includes(wanted)
    ? labels.filter((l) => l !== wanted)
    : normaliseLabels([...labels, wanted].join(","));
  return next.join(", ");
}

/** Every label of the resources, lower-cased, without duplicates, in the locale's collation. */
export function allLabels(resources: readonly { labels?: readonly string[] }[]): string[] {
  const set = new Set<string>();
  for (const r of resources) for (const l of r.labels ?? []) if (l.trim()) set.add(l.trim().toLowerCase());
  return [...set].sort((a, b) => a.localeCompare(b));
}
