/*
 * Asks an OpenAI-compatible chat completions endpoint to rephrase a ready-made Markdown summary,
 * and reads back its text. phrase_with_model builds the request with model_request_body, posts it
 * with http_post_json and extracts the reply with model_answer_text. Every failure along the way
 * is logged and turned into nullopt, so the caller can fall back to its own text.
 */
#include "insight_model.h"

#include <boost/json.hpp>
#include <iostream>

#include "request_args.h"
#include "uvo/backend/http_client.h"

namespace uvo::functions {

using backend::http_post_json;

std::string model_request_body(const std::string& model, const std::string& facts_markdown,
                               const std::string& perspective, const std::string& focus) {
  // Any perspective other than "teacher" gets wording that speaks to the student.
  std::string reader =
      perspective == "teacher" ? "the student's music teacher" : "the music student (address them as \"you\")";
  std::string system =
      "You write short progress summaries for a music school. Rewrite the summary you are given for " + reader +
      ". Use Markdown with headings, bullet lists and bold emphasis. Use only the facts in the summary; never invent "
      "songs, notes, lessons or numbers.";
  // The focus is trimmed and added only when it is not blank, so an empty focus leaves the
  // instructions unchanged.
  if (!trim(focus).empty()) system += " Focus especially on: " + trim(focus);
  // The system message carries the audience and the rules; the user message carries the facts
  // unchanged.
  boost::json::object body{
      {"model", model},
      {"temperature", 0.4},
      {"messages", boost::json::array{boost::json::object{{"role", "system"}, {"content", system}},
                                      boost::json::object{{"role", "user"}, {"content", facts_markdown}}}}};
  return boost::json::serialize(body);
}

std::optional<std::string> model_answer_text(const std::string& answer_body) {
  boost::system::error_code ec;
  auto json = boost::json::parse(answer_body, ec);
  if (ec || !json.is_object()) return std::nullopt;
  // Each step of choices[0].message.content is checked for presence and type. A non-JSON body, an
  // error object, an empty choices array or null content all give nullopt.
  const auto* choices = json.get_object().if_contains("choices");
  if (!choices || !choices->is_array() || choices->get_array().empty()) return std::nullopt;
  const auto* first = choices->get_array().front().if_object();
  if (!first) return std::nullopt;
  const auto* message = first->if_contains("message");
  if (!message || !message->is_object()) return std::nullopt;
  const auto* content = message->get_object().if_contains("content");
  if (!content || !content->is_string()) return std::nullopt;
  std::string text = trim(std::string(content->get_string()));
  // Content that is only whitespace counts as no answer.
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> phrase_with_model(const ModelEndpoint& endpoint, const std::string& facts_markdown,
                                             const std::string& perspective, const std::string& focus) {
  std::vector<std::string> headers;
  // The key goes only into this header; the log lines below print the transport message or the
  // status, never the headers.
  if (!endpoint.api_key.empty()) headers.push_back("Authorization: Bearer " + endpoint.api_key);
  auto answer = http_post_json(endpoint.url, model_request_body(endpoint.model, facts_markdown, perspective, focus),
                               headers, endpoint.timeout_ms);
  if (!answer.ok()) {
    std::clog << "functions: insights model unreachable (" << answer.status().message << "); using the built-in summary"
              << std::endl;
    return std::nullopt;
  }
  // Any status other than 200, including other 2xx codes, falls back to the built-in summary.
  if (answer->status != 200) {
    std::clog << "functions: insights model answered HTTP " << answer->status << "; using the built-in summary"
              << std::endl;
    return std::nullopt;
  }
  auto text = model_answer_text(answer->body);
  if (!text) std::clog << "functions: insights model answer had no text; using the built-in summary" << std::endl;
  return text;
}

}  // namespace uvo::functions
