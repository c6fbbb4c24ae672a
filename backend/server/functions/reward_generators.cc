/*
 * Builds the two generated rewards from a student's prompt: a rhyming poem from their song list
 * and an SVG avatar. The poem is plain text assembled from fixed couplets around the name, the
 * titles and the prompt. The avatar draws every colour, size and position from bit ranges of one
 * FNV-1a hash of the prompt, so the same prompt always gives the same picture. xml_escape keeps
 * the prompt from breaking the SVG when it becomes the title.
 */
#include "reward_generators.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "uvo/backend/text_escapes.h"

namespace uvo::functions {
namespace {

// FNV-1a: a stable hash so the same prompt always draws the same picture.
uint64_t stable_hash(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string hsl(uint64_t hue, int saturation, int lightness) {
  char buf[40];
  // The hue is reduced modulo 360, so any hash value gives a valid colour, and the buffer fits the
  // longest possible result.
  std::snprintf(buf, sizeof buf, "hsl(%d,%d%%,%d%%)", static_cast<int>(hue % 360), saturation, lightness);
  return buf;
}

}  // namespace

std::string xml_escape(const std::string& text) { return backend::html_escape(text); }

std::string write_poem(const std::string& student_name, const std::vector<PoemSong>& songs, const std::string& prompt) {
  std::vector<PoemSong> ordered = songs;
  // Mastered songs sort ahead of all others, and stable_sort keeps the given order within each
  // group.
  std::stable_sort(ordered.begin(), ordered.end(), [](const PoemSong& a, const PoemSong& b) {
    return (a.status == "Mastered") > (b.status == "Mastered");
  });
  const std::string name = student_name.empty() ? std::string("a young musician") : student_name;
  std::string poem = "The Ballad of " + name + "\n\n";
  poem += "Inspired by: " + prompt + "\n\n";
  if (ordered.empty()) {
    poem += "An empty page, a quiet string,\n";
    poem += "the first of many songs to sing;\n";
    poem += "with every scale and every chord,\n";
    poem += name + " finds a new reward.\n";
  } else {
    // At most four songs become couplets; the rest are left out.
    size_t shown = std::min<size_t>(ordered.size(), 4);
    for (size_t i = 0; i < shown; ++i) {
      const PoemSong& s = ordered[i];
      std::string by = s.artist.empty() ? std::string() : " by " + s.artist;
      if (s.status == "Mastered") {
        poem += "\"" + s.title + "\"" + by + ", mastered, bright and clear,\n";
        poem += "a melody that " + name + " holds dear;\n";
      } else if (s.status == "To Learn") {
        poem += "\"" + s.title + "\"" + by + " is waiting in the wings,\n";
        poem += "a promise of the joy that practice brings;\n";
      } else {
        poem += "\"" + s.title + "\"" + by + " grows with every day,\n";
        poem += "each careful bar a step along the way;\n";
      }
    }
  }
  poem += "\nSo here's to " + prompt + ", to rhythm and to rhyme,\n";
  poem += "to " + name + "'s music, growing all the time.\n";
  return poem;
}

std::string avatar_svg(const std::string& prompt) {
  // Different shifts of the one hash feed each feature: eye_gap ranges from 24 to 39, smile depth
  // from 10 to 29, and there are 3 to 6 background circles. For example, an eye_gap of 24 puts the
  // eyes at x 104 and 152.
  const uint64_t h = stable_hash(prompt);
  const std::string background = hsl(h, 70, 85);
  const std::string face = hsl(h >> 9, 60, 60);
  const std::string accent = hsl(h >> 18, 80, 45);
  const int eye_gap = 24 + static_cast<int>((h >> 27) % 16);
  const int smile = 10 + static_cast<int>((h >> 31) % 20);
  const int shapes = 3 + static_cast<int>((h >> 35) % 4);
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\" role=\"img\">";
  svg += "<title>" + xml_escape(prompt) + "</title>";
  svg += "<rect width=\"256\" height=\"256\" fill=\"" + background + "\"/>";
  for (int i = 0; i < shapes; ++i) {
    // Each background circle hashes the prompt with its index appended, so the circles differ from
    // one another yet stay stable; centres fall in 0 to 255 and radii in 8 to 31.
    uint64_t s = stable_hash(prompt + std::to_string(i));
    svg += "<circle cx=\"" + std::to_string(s % 256) + "\" cy=\"" + std::to_string((s >> 8) % 256) + "\" r=\"" +
           std::to_string(8 + (s >> 16) % 24) + "\" fill=\"" + hsl(s >> 24, 70, 70) + "\" opacity=\"0.6\"/>";
  }
  svg += "<circle cx=\"128\" cy=\"136\" r=\"72\" fill=\"" + face + "\"/>";
  svg += "<circle cx=\"" + std::to_string(128 - eye_gap) + "\" cy=\"120\" r=\"9\" fill=\"#1f2937\"/>";
  svg += "<circle cx=\"" + std::to_string(128 + eye_gap) + "\" cy=\"120\" r=\"9\" fill=\"#1f2937\"/>";
  // The control point lies below the ends of the mouth, so a larger smile value bends the curve
  // deeper.
  svg += "<path d=\"M96 160 Q128 " + std::to_string(160 + smile) +
         " 160 160\" stroke=\"#1f2937\" stroke-width=\"6\" "
         "fill=\"none\" stroke-linecap=\"round\"/>";
  svg += "<path d=\"M56 96 Q128 20 200 96\" stroke=\"" + accent + "\" stroke-width=\"14\" fill=\"none\"/>";
  svg += "<rect x=\"44\" y=\"92\" width=\"20\" height=\"40\" rx=\"8\" fill=\"" + accent + "\"/>";
  svg += "<rect x=\"192\" y=\"92\" width=\"20\" height=\"40\" rx=\"8\" fill=\"" + accent + "\"/>";
  svg += "</svg>";
  return svg;
}

}  // namespace uvo::functions
