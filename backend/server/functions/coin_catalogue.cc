/*
 * Holds the fixed tables of coin events and store rewards, and finds entries by an exact,
 * case-sensitive linear scan. The spans and pointers it returns point into these static constexpr
 * arrays, so they remain valid for the life of the program.
 */
#include "coin_catalogue.h"

namespace uvo::functions {
namespace {

// Fields follow CoinEvent's order: name, amount, category, daily cap, once per subject,
// description. For example, "startSong" pays 25 into "startedSongs", at most 25 times a day and
// once per song.
constexpr CoinEvent kEvents[] = {
    {"addSong", 10, "addedSongs", 25, false, "Added a new song"},
    {"startSong", 25, "startedSongs", 25, true, "Started learning a song"},
    {"masterSong", 100, "masteredSongs", 25, true, "Mastered a song"},
    {"addNote", 10, "notes", 25, false, "Created a note"},
    {"shareResource", 50, "resources", 10, false, "Shared a resource"},
    {"lyricSearch", 2, "lyrics", 50, false, "Used the AI Lyric Tool"},
};

// The array order is the display order that rewards() returns. Only "celebrate" is repeatable.
constexpr Reward kRewards[] = {
    {"celebrate", "Instant Celebration", 100, RewardAction::kInstant, true},
    {"dailyQuoteWidget", "Daily Quote Widget", 1000, RewardAction::kUnlock, false},
    {"discordInvite", "Uvo Legends Discord Invite", 5000, RewardAction::kContact, false},
    {"aiPoem", "Your Personal AI Poem", 10000, RewardAction::kGenerate, false},
    {"aiAvatar", "AI Profile Avatar", 20000, RewardAction::kGenerate, false},
    {"freeLesson", "A 'Free' Lesson", 50000, RewardAction::kContact, false},
};

}  // namespace

std::span<const CoinEvent> coin_events() { return kEvents; }

// Names must match exactly, so "AddSong" returns nullptr.
const CoinEvent* find_coin_event(std::string_view name) {
  for (const auto& e : kEvents) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::span<const Reward> rewards() { return kRewards; }

const Reward* find_reward(std::string_view id) {
  for (const auto& r : kRewards) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

}  // namespace uvo::functions
