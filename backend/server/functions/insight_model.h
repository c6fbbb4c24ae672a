#pragma once
// Phrasing a summary through an OpenAI-compatible chat completions endpoint.
#include <optional>
#include <string>

namespace uvo::functions {

// The model endpoint's settings.
struct ModelEndpoint {
  std::string url;  // e.g. http://host/v1/chat/completions
  std::string model;
  std::string api_key;  // "" = no Authorization header
  long timeout_ms = 30000;
};

// The request body asking the model to rephrase `facts_markdown` for `perspective`, following `focus`.
std::string model_request_body(const std::string& model, const std::string& facts_markdown,
                               const std::string& perspective, const std::string& focus);
// The text of the first choice of a chat completions answer, or nullopt when it has none.
std::optional<std::string> model_answer_text(const std::string& answer_body);
// The model's phrasing of the summary, or nullopt on any failure (the caller keeps its own text).
std::optional<std::string> phrase_with_model(const ModelEndpoint& endpoint, const std::string& facts_markdown,
                                             const std::string& perspective, const std::string& focus);

}  // namespace uvo::functions
