#pragma once
// Events, channels and resources shared between the shell and the page: the state behind the
// "plugin:event|…" and "plugin:resources|close" commands.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "uvo/shell/bridge.h"

namespace uvo::shell {

// Delivers `payload` to the page callback `callback_id` (registered by the page's bridge).
using CallbackSink = std::function<void(std::uint32_t callback_id, const json::value& payload)>;

// Whom an event is for: every window ("Any") or the windows and web views with one label ("AnyLabel").
struct EventTarget {
  enum class Kind { kAny, kAnyLabel };
  Kind kind = Kind::kAny;
  std::string label;

  // Reads {"kind":"Any"} or {"kind":"AnyLabel","label":…}; an error for anything else.
  static Result<EventTarget> from_json(const json::value& v);
};

// True when `name` is a valid event name: non-empty, only ASCII letters, digits, '-', '/', ':' and '_'.
bool valid_event_name(std::string_view name);

// The page's event listeners of one window's web view. Listeners belong to the page that registered
// them; `clear` drops them all when a new page loads.
class EventHub {
 public:
  EventHub(std::string webview_label, CallbackSink sink) : label_(std::move(webview_label)), sink_(std::move(sink)) {}

  // Registers a listener; returns its event id.
  Result<std::uint32_t> listen(const std::string& event, EventTarget target, std::uint32_t handler);
  // Removes listener `event_id` of `event`; removing an unknown one is not an error.
  void unlisten(const std::string& event, std::uint32_t event_id);
  // Delivers `payload` to every listener of `event` that `target` reaches; returns how many got it.
  std::size_t emit(const std::string& event, const json::value& payload, const EventTarget& target);
  // Drops every listener (a new page was loaded).
  void clear();
  // Number of listeners registered.
  std::size_t size() const;

 private:
  struct Listener {
    std::string event;
    EventTarget target;
    std::uint32_t handler;
  };
  std::string label_;
  CallbackSink sink_;
  mutable std::mutex mu_;
  std::uint32_t next_id_ = 1;
  std::map<std::uint32_t, Listener> listeners_;
};

// A progress channel that the page created ("__CHANNEL__:<id>"): numbered messages then an end marker.
class Channel {
 public:
  Channel(std::uint32_t id, CallbackSink sink) : id_(id), sink_(std::move(sink)) {}
  // Reads "__CHANNEL__:<id>"; an error for any other value.
  static Result<std::uint32_t> parse_id(const json::value& v);
  // Sends {"index":n,"message":…}.
  void send(const json::value& message);
  // Sends {"index":n,"end":true}; later sends are dropped.
  void close();
  // The page callback id.
  std::uint32_t id() const { return id_; }

 private:
  std::uint32_t id_;
  CallbackSink sink_;
  std::uint64_t next_index_ = 0;
  bool closed_ = false;
};

// Objects held by the shell on behalf of the page, by numeric resource id (`rid`).
class ResourceTable {
 public:
  // Stores `resource`; returns its rid.
  std::uint32_t add(std::shared_ptr<void> resource);
  // The resource, or nullptr when `rid` is unknown.
  std::shared_ptr<void> get(std::uint32_t rid) const;
  // Drops `rid`; an error when it is unknown.
  Status close(std::uint32_t rid);
  // Drops everything (a new page was loaded).
  void clear();
  // Number of live resources.
  std::size_t size() const;

 private:
  mutable std::mutex mu_;
  std::uint32_t next_rid_ = 1;
  std::map<std::uint32_t, std::shared_ptr<void>> resources_;
};

}  // namespace uvo::shell
