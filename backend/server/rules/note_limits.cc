// The notebook's field limits, counted in UTF-16 code units as the web UI counts a string's length.
#include <string>

#include "uvo/rules/access_rules.h"

namespace uvo::rules {
namespace {

using backend::Document;
using backend::Value;

// Length of UTF-8 text in UTF-16 code units (a four-byte sequence is a surrogate pair).
size_t utf16_length(const std::string& text) {
  size_t n = 0;
  for (unsigned char ch : text) {
    if ((ch & 0xC0) == 0x80) continue;  // continuation byte
    n += (ch >= 0xF0) ? 2 : 1;
  }
  return n;
}

const Value* note_field(const Document* d, const char* name) {
  if (!d) return nullptr;
  auto it = d->fields.find(name);
  return it == d->fields.end() ? nullptr : &it->second;
}

bool changed(const Document* before, const Document& after, const char* name) {
  const Value* a = note_field(before, name);
  const Value* b = note_field(&after, name);
  if (!a || !b) return a != b;
  return backend::compare(*a, *b) != 0 || a->v.index() != b->v.index();
}

bool text_within(const Value* v, size_t min, size_t max) {
  const auto* s = v ? std::get_if<std::string>(&v->v) : nullptr;
  if (!s) return false;
  size_t n = utf16_length(*s);
  return n >= min && n <= max;
}

bool topics_within(const Value* v) {
  const auto* topics = v ? v->array() : nullptr;
  if (!topics) return v == nullptr || v->is_null();
  // The typed text held each part and at least one comma between two parts.
  size_t total = topics->empty() ? 0 : topics->size() - 1;
  for (const auto& t : *topics) {
    const auto* s = std::get_if<std::string>(&t.v);
    if (!s) return false;
    total += utf16_length(*s);
  }
  return total <= 500;
}

bool homework_within(const Value* v) {
  const auto* items = v ? v->array() : nullptr;
  if (!items) return v == nullptr || v->is_null();
  for (const auto& item : *items) {
    const auto* m = item.map();
    if (!m) return false;
    auto text = m->find("text");
    if (text == m->end() || !text_within(&text->second, 1, 50)) return false;
  }
  return true;
}

}  // namespace

bool note_within_limits(const Document* before, const Document& after) {
  // A new note needs a title; an edit is checked on what it changes.
  if ((!before || changed(before, after, "title")) && !text_within(note_field(&after, "title"), 1, 50)) return false;
  if (changed(before, after, "content")) {
    const Value* content = note_field(&after, "content");
    if (content && !content->is_null() && !text_within(content, 0, 2000)) return false;
  }
  if (changed(before, after, "topicsCovered") && !topics_within(note_field(&after, "topicsCovered"))) return false;
  if (changed(before, after, "homeworkItems") && !homework_within(note_field(&after, "homeworkItems"))) return false;
  return true;
}

}  // namespace uvo::rules
