"use client";

// The "AI Insights" card: asks "generateStudentInsights" for a summary of the user's recent progress and
// lists the summaries stored in the profile's `insightsHistory`.

import { Loader2, Sparkles } from "lucide-react";
import { useState } from "react";
import Markdown from "react-markdown";
import {
  generateStudentInsights,
  insightHistoryNewestFirst,
  PERSPECTIVES,
  TIME_RANGES,
} from "@/data/insights/insights";
import type { InsightTimeRange, Role } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Label } from "@/ui/components/label";
import { NativeSelect } from "@/ui/components/native_select";
import { Textarea } from "@/ui/components/textarea";
import { toast } from "@/ui/frame";

function FormattedText({ text }: { text: string }) {
  return (
    <div className="space-y-2 text-sm [&_h1]:text-xl [&_h1]:font-bold [&_h2]:text-lg [&_h2]:font-bold [&_h3]:font-semibold [&_ol]:list-decimal [&_ol]:pl-5 [&_ul]:list-disc [&_ul]:pl-5">
      <Markdown>{text}</Markdown>
    </div>
  );
}

export function InsightsCard({
  uid,
  displayName,
  role,
  history,
  onGenerated,
}: {
  uid: string;
  displayName: string;
  role: Role | undefined;
  history: unknown;
  onGenerated: () => void;
}) {
  const [timeRange, setTimeRange] = useState<InsightTimeRange>("week");
  const [perspective, setPerspective] = useState<Role>(role ?? "student");
  const [customPrompt, setCustomPrompt] = useState("");
  const [latest, setLatest] = useState("");
  const [generating, setGenerating] = useState(false);
  const entries = insightHistoryNewestFirst(history);

  const generate = async () => {
    setGenerating(true);
    setLatest("");
    try {
      let answer: { insight?: string } | null;
      try {
        answer = await generateStudentInsights({ studentId: uid, timeRange, perspective, customPrompt });
      } catch (error) {
        console.error("Error generating student insights:", error);
        const message =
          error instanceof Error && error.message
            ? error.message
            : "An unknown error occurred while generating insights.";
        toast({ title: "Insight Generation Failed", description: message, variant: "destructive" });
        return;
      }
      if (answer && typeof answer.insight === "string") {
        setLatest(answer.insight);
        toast({ title: "Insight Generated!", description: "Your new AI-powered summary is ready." });
        onGenerated();
      } else {
        throw new Error("The answer held no insight.");
      }
    } catch (error) {
      console.error("Error calling generateStudentInsights:", error);
      toast({ title: "Error", description: "An unexpected error occurred.", variant: "destructive" });
    } finally {
      setGenerating(false);
    }
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Sparkles aria-hidden /> AI Insights
        </CardTitle>
        <CardDescription>{`Get AI-powered summaries of ${displayName || "your"}'s recent progress and activity.`}</CardDescription>
      </CardHeader>
      <CardContent className="space-y-4">
        <div className="grid gap-4 sm:grid-cols-2">
          <div className="space-y-2">
            <Label htmlFor="insight-range">Time Range</Label>
            <NativeSelect
              id="insight-range"
              value={timeRange}
              disabled={generating}
              onChange={(e) => setTimeRange(e.target.value as InsightTimeRange)}
            >
              {TIME_RANGES.map((r) => (
                <option key={r.value} value={r.value}>
                  {r.label}
                </option>
              ))}
            </NativeSelect>
          </div>
          <div className="space-y-2">
            <Label htmlFor="insight-perspective">Perspective</Label>
            <NativeSelect
              id="insight-perspective"
              value={perspective}
              disabled={generating}
              onChange={(e) => setPerspective(e.target.value as Role)}
            >
              {PERSPECTIVES.map((p) => (
                <option key={p.value} value={p.value}>
                  {p.label}
                </option>
              ))}
            </NativeSelect>
          </div>
        </div>
        <div className="space-y-2">
          <Label htmlFor="insight-prompt">Custom Instructions (Optional)</Label>
          <Textarea
            id="insight-prompt"
            rows={2}
            value={customPrompt}
            disabled={generating}
            placeholder="e.g., Focus on practice consistency. Any suggestions for improvement?"
            onChange={(e) => setCustomPrompt(e.target.value)}
          />
        </div>
        <Button className="w-full" disabled={generating} onClick={() => void generate()}>
          {generating && <Loader2 className="animate-spin" aria-hidden />} Generate Insight
        </Button>
        {(generating || latest) && (
          <div className="rounded-md border p-4" data-testid="latest-insight">
            <h4 className="mb-2 font-semibold">Latest Insight</h4>
            {generating ? (
              <p className="flex items-center gap-2 text-sm text-muted-foreground">
                <Loader2 className="animate-spin" aria-hidden /> Generating your summary...
              </p>
            ) : (
              <FormattedText text={latest} />
            )}
          </div>
        )}
        {entries.length > 0 && (
          <details className="rounded-md border p-3">
            <summary className="cursor-pointer font-medium">{`View Insight History (${entries.length})`}</summary>
            <ul className="mt-3 max-h-96 space-y-4 overflow-y-auto pr-2" data-testid="insight-history">
              {entries.map((e) => (
                <li key={e.id} className="space-y-1 border-b pb-3 last:border-b-0">
                  <p className="text-xs text-muted-foreground">
                    {`Generated: ${e.generatedAt && typeof e.generatedAt.toDate === "function" ? e.generatedAt.toDate().toLocaleString(undefined, { dateStyle: "long", timeStyle: "short" }) : ""} | For: ${e.perspective} | Range: ${e.timeRange}`}
                  </p>
                  {e.customPrompt ? <p className="text-xs italic">{`Prompt: "${e.customPrompt}"`}</p> : null}
                  <FormattedText text={e.insight ?? ""} />
                </li>
              ))}
            </ul>
          </details>
        )}
      </CardContent>
    </Card>
  );
}
