/*
 * Checks two things: that a chat completions reply is read from its first choice, and that the
 * request body carries the model, the facts, and the audience and focus wording.
 */
#include "insight_model.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace uvo::functions {
namespace {

TEST(InsightModel, ReadsTheFirstChoiceText) {
  struct Case {
    const char* body;
    const char* text;  // nullptr = no usable text
  };
  // Each case pairs a raw answer body with the expected trimmed text. Only the first choice
  // counts, and blank, null, missing or unparsable content must yield no text.
  const Case cases[] = {
      {R"({"choices":[{"message":{"role":"assistant","content":"  ## Hi\n- a  "}}]})", "## Hi\n- a"},
      {R"({"choices":[{"message":{"content":"one"}},{"message":{"content":"two"}}]})", "one"},
      {R"({"choices":[]})", nullptr},
      {R"({"choices":[{"message":{"content":"   "}}]})", nullptr},
      {R"({"choices":[{"message":{"content":null}}]})", nullptr},
      {R"({"error":{"message":"bad key"}})", nullptr},
      {"not json", nullptr},
  };
  for (const auto& c : cases) {
    auto got = model_answer_text(c.body);
    if (c.text) {
      ASSERT_TRUE(got.has_value()) << c.body;
      EXPECT_EQ(*got, c.text);
    } else {
      EXPECT_FALSE(got.has_value()) << c.body;
    }
  }
}

// A teacher perspective must mention the music teacher and include the focus; the facts must reach
// the user message unchanged.
TEST(InsightModel, RequestCarriesModelFactsAudienceAndFocus) {
  auto body = boost::json::parse(model_request_body("tiny-model", "## Facts\n- x", "teacher", "technique"));
  const auto& o = body.as_object();
  EXPECT_EQ(o.at("model").as_string(), "tiny-model");
  const auto& messages = o.at("messages").as_array();
  ASSERT_EQ(messages.size(), 2u);
  std::string system(messages[0].at("content").as_string());
  EXPECT_NE(system.find("music teacher"), std::string::npos);
  EXPECT_NE(system.find("technique"), std::string::npos);
  EXPECT_EQ(messages[1].at("content").as_string(), "## Facts\n- x");
  // A student perspective must address "you", and an empty focus must add no Focus line.
  auto student = boost::json::parse(model_request_body("m", "f", "student", ""));
  std::string student_system(student.at("messages").as_array()[0].at("content").as_string());
  EXPECT_NE(student_system.find("\"you\""), std::string::npos);
  EXPECT_EQ(student_system.find("Focus"), std::string::npos);
}

}  // namespace
}  // namespace uvo::functions
