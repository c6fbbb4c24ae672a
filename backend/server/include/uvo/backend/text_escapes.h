#pragma once
// Escaping text for the places it is written into: URLs and HTML/XML markup.
#include <string>
#include <string_view>

namespace uvo::backend {

// The text percent-encoded for a URL query value or path segment (all but A-Z a-z 0-9 - _ . ~).
std::string percent_encode(std::string_view text);
// The text with & < > " ' written as character references, safe inside HTML/XML text and attributes.
std::string html_escape(std::string_view text);

}  // namespace uvo::backend
