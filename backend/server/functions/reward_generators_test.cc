/*
 * Tests the reward generators. The poem must name the student, the prompt and every song with its
 * artist, with mastered songs first. The avatar must be a deterministic SVG with an escaped title,
 * and xml_escape must handle each special character.
 */
#include "reward_generators.h"

#include <gtest/gtest.h>

namespace uvo::functions {
namespace {

TEST(RewardGenerators, PoemUsesTheStudentsSongsMasteredFirstAndThePrompt) {
  std::vector<PoemSong> songs = {{"Yesterday", "The Beatles", "Learning"},
                                 {"Clair de Lune", "", "Mastered"},
                                 {"Hallelujah", "Leonard Cohen", "To Learn"}};
  std::string poem = write_poem("Ada", songs, "my love of jazz");
  EXPECT_NE(poem.find("The Ballad of Ada"), std::string::npos);
  EXPECT_NE(poem.find("my love of jazz"), std::string::npos);
  // A song with an empty artist must appear without a "by" part.
  for (const char* title : {"\"Yesterday\" by The Beatles", "\"Clair de Lune\"", "\"Hallelujah\" by Leonard Cohen"}) {
    EXPECT_NE(poem.find(title), std::string::npos) << title;
  }
  // The mastered song was listed second, so finding it first shows the reordering.
  EXPECT_LT(poem.find("Clair de Lune"), poem.find("Yesterday")) << "mastered songs come first";
  std::string empty = write_poem("", {}, "drums");
  EXPECT_NE(empty.find("a young musician"), std::string::npos);
  EXPECT_NE(empty.find("drums"), std::string::npos);
}

TEST(RewardGenerators, AvatarIsAStableSvgWithTheEscapedPromptAsTitle) {
  std::string a = avatar_svg("a cat <playing> a \"keytar\" & more");
  EXPECT_EQ(a.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_NE(a.find("<title>a cat &lt;playing&gt; a &quot;keytar&quot; &amp; more</title>"), std::string::npos);
  // The raw angle brackets of the prompt must not survive anywhere in the SVG.
  EXPECT_EQ(a.find("<playing>"), std::string::npos);
  EXPECT_EQ(a.substr(a.size() - 6), "</svg>");
  EXPECT_EQ(a, avatar_svg("a cat <playing> a \"keytar\" & more"));
  EXPECT_NE(avatar_svg("a dog"), avatar_svg("a fox"));
}

TEST(RewardGenerators, XmlEscape) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"}, {"a&b", "a&amp;b"}, {"<x>", "&lt;x&gt;"}, {"'q'\"", "&apos;q&apos;&quot;"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(xml_escape(in), out) << in;
}

}  // namespace
}  // namespace uvo::functions
