/*
 * Implements event listeners, callback channels and a table of resources. EventHub keeps listeners
 * keyed by a counter-assigned id under a mutex. emit collects the matching handlers while locked,
 * then calls the sink after releasing the lock, so the sink never runs with mu_ held. A Channel
 * numbers each message it sends through its sink and ends with a single end marker. ResourceTable
 * maps counter-assigned ids to type-erased shared pointers.
 */
#include "uvo/shell/events.h"

#include <cctype>
#include <charconv>

namespace uvo::shell {

// Only "Any" and "AnyLabel" are accepted, and "AnyLabel" also needs a string "label". Extra fields
// on "Any" are ignored, and kinds such as "Window" are refused.
Result<EventTarget> EventTarget::from_json(const json::value& v) {
  using R = Result<EventTarget>;
  if (!v.is_object()) return R::error("invalid args: `target` must be an object with a `kind`");
  const auto& obj = v.get_object();
  const auto* kind = obj.if_contains("kind");
  if (kind == nullptr || !kind->is_string()) return R::error("invalid args: `target.kind` must be a string");
  if (kind->get_string() == "Any") return EventTarget{};
  if (kind->get_string() == "AnyLabel") {
    const auto* label = obj.if_contains("label");
    if (label == nullptr || !label->is_string()) return R::error("invalid args: `target.label` must be a string");
    return EventTarget{Kind::kAnyLabel, std::string(label->get_string())};
  }
  return R::error("invalid args: unsupported event target kind `" + std::string(kind->get_string()) + "`");
}

// Allows letters, digits and - / : _. Casting each byte to unsigned char keeps isalnum defined for
// bytes above 127.
bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  }
  return true;
}

Result<std::uint32_t> EventHub::listen(const std::string& event, EventTarget target, std::uint32_t handler) {
  if (!valid_event_name(event)) {
    return Result<std::uint32_t>::error("invalid event name `" + event +
                                        "`: only letters, digits, '-', '/', ':' and '_' are allowed");
  }
  std::lock_guard lock(mu_);
  // Ids come from a counter incremented under the lock, so two concurrent listens never get the
  // same id.
  std::uint32_t id = next_id_++;
  listeners_.emplace(id, Listener{event, std::move(target), handler});
  return id;
}

void EventHub::unlisten(const std::string& event, std::uint32_t event_id) {
  std::lock_guard lock(mu_);
  auto it = listeners_.find(event_id);
  // Both the id and the event name must match, so unlisten("other", id) leaves a "tick" listener
  // in place.
  if (it != listeners_.end() && it->second.event == event) listeners_.erase(it);
}

std::size_t EventHub::emit(const std::string& event, const json::value& payload, const EventTarget& target) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> due;  // (event id, handler)
  {
    std::lock_guard lock(mu_);
    for (const auto& [id, l] : listeners_) {
      if (l.event != event) continue;
      // An "Any" listener hears events sent to Any or to this hub's own label_. An "AnyLabel"
      // listener hears events sent to its label. With label_ "main", an emit to AnyLabel "main"
      // reaches both kinds, while an emit to "elsewhere" reaches neither.
      bool reaches;
      if (target.kind == EventTarget::Kind::kAny) {
        reaches = true;  // sent to everyone
      } else if (l.target.kind == EventTarget::Kind::kAnyLabel) {
        reaches = l.target.label == target.label;  // the listener asked for events sent to that label
      } else {
        reaches = target.label == label_;  // sent to the web view this listener lives in
      }
      if (reaches) due.emplace_back(id, l.handler);
    }
  }
  // A listener removed after the snapshot was taken can still receive this one event.
  for (const auto& [id, handler] : due) {
    // The sink gets the event name, the listener id and the payload in one object, addressed to
    // the listener's handler id.
    sink_(handler, json::object{{"event", event}, {"id", id}, {"payload", payload}});
  }
  return due.size();
}

void EventHub::clear() {
  std::lock_guard lock(mu_);
  listeners_.clear();
}

std::size_t EventHub::size() const {
  std::lock_guard lock(mu_);
  return listeners_.size();
}

// Accepts only a string "__CHANNEL__:<digits>". from_chars rejects overflow past uint32, the ptr
// check rejects trailing characters, and the empty check rejects a missing number.
Result<std::uint32_t> Channel::parse_id(const json::value& v) {
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  if (v.is_string()) {
    std::string_view s = v.get_string();
    if (s.substr(0, kPrefix.size()) == kPrefix) {
      std::uint32_t id = 0;
      auto digits = s.substr(kPrefix.size());
      auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
      if (ec == std::errc() && ptr == digits.data() + digits.size() && !digits.empty()) return id;
    }
  }
  return Result<std::uint32_t>::error("invalid args: expected a channel (\"__CHANNEL__:<id>\")");
}

void Channel::send(const json::value& message) {
  // Messages sent after close are dropped silently.
  if (closed_) return;
  sink_(id_, json::object{{"index", next_index_++}, {"message", message}});
}

void Channel::close() {
  if (closed_) return;
  closed_ = true;
  // The end marker reuses next_index_ without advancing it, so after two sends it carries index 2.
  sink_(id_, json::object{{"index", next_index_}, {"end", true}});
}

std::uint32_t ResourceTable::add(std::shared_ptr<void> resource) {
  std::lock_guard lock(mu_);
  // rids only grow, so a closed id is not reused while the counter stays within uint32.
  std::uint32_t rid = next_rid_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

std::shared_ptr<void> ResourceTable::get(std::uint32_t rid) const {
  std::lock_guard lock(mu_);
  auto it = resources_.find(rid);
  // An unknown rid gives nullptr. The returned shared_ptr keeps the resource alive for the caller
  // even if close runs meanwhile.
  return it == resources_.end() ? nullptr : it->second;
}

Status ResourceTable::close(std::uint32_t rid) {
  std::lock_guard lock(mu_);
  // erase returns 0 for an unknown or already-closed rid, which becomes an error naming that rid.
  if (resources_.erase(rid) == 0) return Status::error("resource id " + std::to_string(rid) + " is invalid");
  return Status::success();
}

void ResourceTable::clear() {
  std::lock_guard lock(mu_);
  resources_.clear();
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mu_);
  return resources_.size();
}

}  // namespace uvo::shell
