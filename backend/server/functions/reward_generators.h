#pragma once
// What the "generate" rewards make from the student's prompt: a poem and an avatar picture.
#include <string>
#include <vector>

namespace uvo::functions {

// One of the student's songs as the poem sees it.
struct PoemSong {
  std::string title;
  std::string artist;
  std::string status;  // "To Learn", "Learning", "Priority" or "Mastered"
};

// A poem about the student's musical journey built from their songs (mastered ones first) and the prompt.
std::string write_poem(const std::string& student_name, const std::vector<PoemSong>& songs, const std::string& prompt);
// A 256x256 SVG avatar whose colours and shapes follow from the prompt; the prompt is its title.
std::string avatar_svg(const std::string& prompt);
// The text with &, <, >, " and ' escaped for XML.
std::string xml_escape(const std::string& text);

}  // namespace uvo::functions
