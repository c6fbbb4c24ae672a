"use client";

// `/lyrics`: the AI Lyric Tool. A search finds the lyrics through the server, earns coins and is kept in the
// profile's history, whose ten newest entries are listed with the first one open.

import { ChevronDown, Copy } from "lucide-react";
import { useState } from "react";
import { readPreference } from "@/data/defaults";
import { earnLyricCoins, fetchLyrics, nowTimestamp, saveLyricSearch } from "@/data/lyrics/lyrics_service";
import type { LyricSearchEntry } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { FieldError } from "@/ui/components/field_error";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { Spinner } from "@/ui/components/spinner";
import { cn } from "@/ui/components/cn";
import { toast } from "@/ui/frame";
import { useAuth } from "@/ui/identity";
import { recentSearches, runLyricSearch, titleFieldError } from "./lyric_search";

function searchedOn(entry: LyricSearchEntry): string {
  const t = entry.searchedAt;
  const date = t && typeof t.toDate === "function" ? t.toDate() : null;
  return date ? date.toLocaleString(undefined, { dateStyle: "long", timeStyle: "short" }) : "";
}

export function LyricsScreen() {
  const { user, userProfileData: profile, refreshUserProfileData } = useAuth();
  const [title, setTitle] = useState("");
  const [artist, setArtist] = useState("");
  const [titleError, setTitleError] = useState<string | null>(null);
  const [searching, setSearching] = useState(false);
  const [openIndex, setOpenIndex] = useState<number | null>(0);
  const prefs = profile?.preferences;
  const history = recentSearches(Array.isArray(profile?.lyricSearchHistory) ? profile.lyricSearchHistory : []);

  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    const problem = titleFieldError(title);
    setTitleError(problem);
    if (problem || !user) return;
    setSearching(true);
    const outcome = await runLyricSearch(title, artist, {
      fetchLyrics,
      earnCoins: earnLyricCoins,
      addHistory: (entry) => saveLyricSearch(user.uid, entry),
      refreshProfile: refreshUserProfileData,
      now: nowTimestamp,
    });
    setSearching(false);
    if (!outcome.ok) {
      toast({ title: "Error Fetching Lyrics", description: outcome.message, variant: "destructive" });
      return;
    }
    if (outcome.coinsAwarded && readPreference(prefs, "showUvoCoinToasts")) {
      toast({ title: "Uvo Coins Earned!", description: "+2 for using the AI Lyric Tool." });
    }
    if (!outcome.saved) {
      toast({ title: "Update Error", description: "Could not save coin and history data.", variant: "destructive" });
    }
    setOpenIndex(0);
  };

  const copy = async (lyrics: string) => {
    try {
      await navigator.clipboard.writeText(lyrics);
      if (readPreference(prefs, "showPageUpdateToasts"))
        toast({ title: "Copied!", description: "Lyrics copied to clipboard." });
    } catch (error) {
      console.error("Error copying lyrics:", error);
      toast({
        title: "Copy Failed",
        description: "Could not copy lyrics. Please try manually.",
        variant: "destructive",
      });
    }
  };

  return (
    <div className="space-y-6">
      <div>
        <h1 className="font-headline text-3xl font-bold">AI Lyric Tool</h1>
        <p className="text-muted-foreground">Instantly find lyrics for any song.</p>
      </div>
      <Card>
        <CardHeader>
          <CardTitle className="text-xl">Find Song Lyrics</CardTitle>
          <CardDescription>Enter a song title and artist to fetch lyrics using AI.</CardDescription>
        </CardHeader>
        <CardContent>
          <form onSubmit={submit} className="space-y-4" noValidate>
            <div className="grid gap-4 md:grid-cols-2">
              <div className="space-y-2">
                <Label htmlFor="lyrics-title" invalid={!!titleError}>
                  Song Title
                </Label>
                <Input
                  id="lyrics-title"
                  value={title}
                  disabled={searching}
                  placeholder="e.g., Bohemian Rhapsody"
                  aria-invalid={!!titleError}
                  aria-describedby={titleError ? "lyrics-title-error" : undefined}
                  onChange={(e) => {
                    setTitle(e.target.value);
                    if (titleError) setTitleError(titleFieldError(e.target.value));
                  }}
                />
                <FieldError id="lyrics-title-error" message={titleError ?? undefined} />
              </div>
              <div className="space-y-2">
                <Label htmlFor="lyrics-artist">Artist Name (Optional)</Label>
                <Input
                  id="lyrics-artist"
                  value={artist}
                  disabled={searching}
                  placeholder="e.g., Queen"
                  onChange={(e) => setArtist(e.target.value)}
                />
              </div>
            </div>
            <Button type="submit" className="w-full" disabled={searching}>
              {searching ? (
                <>
                  <Spinner className="h-4 w-4" /> Fetching Lyrics...
                </>
              ) : (
                "Search Lyrics"
              )}
            </Button>
          </form>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle className="text-xl">Search History</CardTitle>
          <CardDescription>Your most recent lyric searches.</CardDescription>
        </CardHeader>
        <CardContent>
          {history.length === 0 ? (
            <p className="text-sm text-muted-foreground">No search history yet.</p>
          ) : (
            <ul className="divide-y" data-testid="lyric-history">
              {history.map((entry, i) => {
                const open = openIndex === i;
                return (
                  <li
                    key={`${entry.songTitle}-${i}-${entry.searchedAt?.toMillis?.() ?? i}`}
                    data-testid="lyric-history-entry"
                  >
                    <h3>
                      <button
                        type="button"
                        aria-expanded={open}
                        className="flex w-full items-center justify-between py-3 text-left font-medium"
                        onClick={() => setOpenIndex(open ? null : i)}
                      >
                        <span>
                          {entry.songTitle}
                          {entry.artistName ? (
                            <span className="text-muted-foreground"> - {entry.artistName}</span>
                          ) : null}
                        </span>
                        <ChevronDown className={cn("h-4 w-4 transition-transform", open && "rotate-180")} aria-hidden />
                      </button>
                    </h3>
                    {open && (
                      <div className="space-y-2 pb-4">
                        <div className="flex items-center justify-between gap-2">
                          <p className="text-xs text-muted-foreground">Searched on {searchedOn(entry)}</p>
                          <Button size="sm" variant="outline" onClick={() => void copy(entry.lyrics)}>
                            <Copy /> Copy Lyrics
                          </Button>
                        </div>
                        <pre className="max-h-60 overflow-y-auto whitespace-pre-wrap rounded-md bg-muted p-3 font-mono text-sm">
                          {entry.lyrics}
                        </pre>
                      </div>
                    )}
                  </li>
                );
              })}
            </ul>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
