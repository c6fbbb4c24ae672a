// The feed address and the settings callables.
#include <boost/json.hpp>
#include <chrono>
#include <fstream>
#include <iostream>

#include "uvo/calendar/feed_lessons.h"
#include "uvo/calendar/ical_feed.h"
#include "uvo/calendar/lesson_time.h"
#include "uvo/calendar/module.h"

namespace uvo::calendar {
namespace {

namespace json = boost::json;
using backend::Caller;
using backend::Code;
using backend::error;
using backend::error_response;
using backend::HttpRequest;
using backend::HttpResponse;
using backend::Result;

// Callable routes are registered as this prefix plus a function name, and the handler later
// compares the full request path against that same concatenation.
constexpr const char* kFunctionsPrefix = "/v1/functions/europe-west1/";
// 64 * 1024 = 65536 bytes. A longer settings body is refused before any JSON parsing happens.
constexpr size_t kMaxBody = 64 * 1024;

// Answers a malformed token, an unknown digest and an inactive account with the same 404 body, so
// the response does not tell those cases apart.
HttpResponse not_found() {
  HttpResponse r;
  r.status = 404;
  r.content_type = "text/plain; charset=utf-8";
  r.body = "There is no calendar at this address.\n";
  return r;
}

// The origin of feed addresses: the configured public address, else the Host the request was sent to when it
// names this server (never an arbitrary Host, which would hand out addresses of someone else's site).
std::string feed_origin(const CalendarSettings& s, const backend::Config& config, const HttpRequest& req) {
  if (!s.public_url.empty()) return s.public_url;
  std::string host = req.header("host");
  std::string name = host;
  // Strips a trailing port only when no ']' follows the last colon. So "example.org:8080" gives
  // "example.org", "[::1]:8080" gives "[::1]", and a bare "[::1]" stays whole because its last
  // colon sits inside the brackets.
  if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']', colon) == std::string::npos)
    name = host.substr(0, colon);
  bool known = name == config.host || name == "127.0.0.1" || name == "localhost" || name == "[::1]";
  bool clean = !host.empty() && host.find_first_of("/\\@?#\r\n ") == std::string::npos;
  if (known && clean) return "http://" + host;
  return "http://" + config.host + ":" + std::to_string(config.port);
}

// The settings answer both callables give.
Result<json::value> settings_answer(CalendarModule& m, const backend::Config& config, const HttpRequest& req,
                                    const std::string& uid, const std::string& role) {
  // Either store failure is passed back unchanged. No feed row means feedEnabled false and a null
  // feedUrl.
  auto feed = m.store->feed_of(uid);
  if (!feed.ok()) return feed.status();
  auto settings = m.store->settings_of(uid);
  if (!settings.ok()) return settings.status();
  json::object out;
  out["feedEnabled"] = feed->has_value();
  if (feed->has_value()) {
    // Only the nonce is stored, so the token is recomputed here from the module key, uid and
    // nonce. A new nonce therefore yields a new address.
    out["feedUrl"] =
        feed_origin(m.settings, config, req) + kFeedPrefix + feed_token(m.key, uid, (*feed.value()).nonce) + ".ics";
  } else {
    out["feedUrl"] = nullptr;
  }
  // A user who never chose a reminder gets the default for their role. An empty stored zone is
  // reported as null rather than "".
  out["reminder"] = settings->reminder ? *settings->reminder : default_reminder(role);
  out["timeZone"] = settings->time_zone.empty() ? json::value(nullptr) : json::value(settings->time_zone);
  return json::value(std::move(out));
}

// The loop only validates keys and collects values, so any bad key rejects the whole request
// before anything is written. Settings are written next, then the feed is changed. put_settings
// commits on its own, so a later feed error leaves the new settings in place.
Result<json::value> update_settings(CalendarModule& m, const std::string& uid, const json::object& data) {
  std::optional<std::string> reminder, zone;
  for (const auto& [key, value] : data) {
    // These two flags are only type-checked here; they are acted on after the loop.
    if (key == "feedEnabled" || key == "resetFeed") {
      if (!value.is_bool()) return error(Code::kInvalidArgument, std::string(key) + " must be true or false.");
    } else if (key == "reminder") {
      if (!value.is_string() || !valid_reminder_choice(std::string(value.get_string())))
        return error(Code::kInvalidArgument, "reminder must be \"off\", \"2h\" or \"24h\".");
      reminder = std::string(value.get_string());
    } else if (key == "timeZone") {
      // Names longer than 64 characters are refused outright.
      if (!value.is_string() || value.get_string().size() > 64)
        return error(Code::kInvalidArgument, "timeZone must be a time zone name.");
      // A zone this server does not know is left out rather than refused: times then run from the stored
      // midnight, as they do before any zone is known.
      if (known_time_zone(std::string(value.get_string()))) zone = std::string(value.get_string());
    } else {
      return error(Code::kInvalidArgument, "Unknown setting: " + std::string(key) + ".");
    }
  }
  // When the only change was an unknown zone, both values are empty and no settings row is
  // touched.
  if (reminder || zone) {
    if (auto st = m.store->put_settings(uid, reminder, zone); !st.ok()) return st;
  }
  const auto* enabled = data.if_contains("feedEnabled");
  const auto* reset = data.if_contains("resetFeed");
  auto feed = m.store->feed_of(uid);
  if (!feed.ok()) return feed.status();
  // feedEnabled false drops the feed even if resetFeed is also true.
  if (enabled && !enabled->get_bool()) {
    if (auto st = m.store->drop_feed(uid); !st.ok()) return st;
  } else if ((enabled && !feed->has_value()) || (reset && reset->get_bool())) {
    // A reset with no feed is allowed only alongside feedEnabled, in which case it simply creates
    // the feed.
    if (reset && reset->get_bool() && !feed->has_value() && !enabled)
      return error(Code::kFailedPrecondition, "Turn the calendar feed on first.");
    std::string nonce = new_feed_nonce();
    // The store keeps the nonce and a digest of the token, never the token itself. put_feed
    // upserts, so the previous digest stops resolving.
    if (auto st = m.store->put_feed(uid, nonce, token_digest(feed_token(m.key, uid, nonce))); !st.ok()) return st;
  }
  return json::value(nullptr);
}

// Shared by both routes. After any update the answer is read fresh, so it reflects the stored
// state. Success is wrapped as {"result": ...}.
HttpResponse callable(CalendarModule& m, backend::Database& db, const backend::Config& config, const HttpRequest& req,
                      const Caller& caller, bool update) {
  // Server-side callers are refused as well as signed-out ones, because the settings belong to
  // caller.uid.
  if (!caller.signed_in || caller.is_server) {
    return error_response(error(Code::kUnauthenticated, "Please sign in to change your calendar settings."));
  }
  if (req.body.size() > kMaxBody) return error_response(error(Code::kInvalidArgument, "The request is too large."));
  boost::system::error_code ec;
  auto body = json::parse(req.body, ec);
  if (ec || !body.is_object() || !body.get_object().contains("data")) {
    return error_response(error(Code::kInvalidArgument, "The request body must be a JSON object with \"data\"."));
  }
  const auto& data = body.get_object().at("data");
  // A null "data" is accepted only for the read call. The update path needs an object, because it
  // calls get_object.
  if (!data.is_object() && !(data.is_null() && !update)) {
    return error_response(error(Code::kInvalidArgument, "The request data must be an object."));
  }
  const std::string role = role_of(db, caller.uid);
  // An empty role means no profile exists; nothing is read or written for such a user.
  if (role.empty()) return error_response(error(Code::kFailedPrecondition, "Your profile is not set up yet."));
  if (update) {
    auto done = update_settings(m, caller.uid, data.get_object());
    if (!done.ok()) return error_response(done.status());
  }
  auto answer = settings_answer(m, config, req, caller.uid, role);
  if (!answer.ok()) return error_response(answer.status());
  return backend::json_response(200, json::object{{"result", std::move(answer.value())}});
}

HttpResponse serve_feed(CalendarModule& m, backend::Database& db, const HttpRequest& req) {
  std::string token = req.path.substr(std::string(kFeedPrefix).size());
  // The ".ics" suffix is optional. The size check keeps a path ending in just ".ics" from being
  // stripped to an empty token.
  if (token.size() > 4 && token.compare(token.size() - 4, 4, ".ics") == 0) token.resize(token.size() - 4);
  // A token that is not well formed is rejected before any database lookup.
  if (!well_formed_token(token)) return not_found();
  // Lookup goes by the digest of the presented token, matching what put_feed stored.
  auto feed = m.store->feed_by_digest(token_digest(token));
  if (!feed.ok()) return error_response(feed.status());
  if (!feed->has_value()) return not_found();
  const std::string uid = (*feed.value()).uid;
  if (!m.account_active(uid)) return not_found();
  const int64_t now = m.now_s();
  auto events = feed_events(db, *m.store, uid, now);
  if (!events.ok()) {
    // The detailed reason goes to the log only; the client gets a generic Unavailable.
    std::clog << "calendar: a feed could not be built: " << events.status().message << std::endl;
    return error_response(error(Code::kUnavailable, "The calendar cannot be read right now. Please try again later."));
  }
  HttpResponse r;
  r.content_type = "text/calendar; charset=utf-8";
  r.body = render_feed(events.value(), now);
  r.headers.emplace_back("Cache-Control", "private, no-cache");
  r.headers.emplace_back("Referrer-Policy", "no-referrer");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Content-Disposition", "inline; filename=\"uvo-lessons.ics\"");
  return r;
}

}  // namespace

CalendarSettings calendar_settings_from(const backend::Config& config) {
  CalendarSettings s;
  s.public_url = config.setting("UVO_PUBLIC_URL");
  while (!s.public_url.empty() && s.public_url.back() == '/') s.public_url.pop_back();
  s.clock_file = config.setting("UVO_CALENDAR_CLOCK_FILE");
  std::string interval = config.setting("UVO_REMINDER_INTERVAL_MS");
  if (!interval.empty()) {
    char* end = nullptr;
    long long ms = std::strtoll(interval.c_str(), &end, 10);
    // The value is used only if the whole string is a decimal number of at least 50. "250" is
    // taken, while "250ms" or "20" leave the default in place.
    if (end && *end == '\0' && ms >= 50) s.reminder_interval_ms = ms;
  }
  return s;
}

std::function<int64_t()> make_clock(const std::string& clock_file) {
  auto system_now = [] {
    return static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  };
  if (clock_file.empty()) return system_now;
  // The file is reread on every call, so its time can change while the server runs. Missing,
  // unreadable or non-positive contents fall back to the system clock.
  return [clock_file, system_now] {
    std::ifstream in(clock_file);
    long long s = 0;
    if (in >> s && s > 0) return static_cast<int64_t>(s);
    return system_now();
  };
}

void add_calendar_routes(CalendarModule& m, backend::Database& db, const backend::Config& config,
                         backend::Router& router) {
  // Registered by prefix; the token is the rest of the path, taken apart in serve_feed.
  router.add("GET", kFeedPrefix, [&m, &db](const HttpRequest& req, const Caller&) { return serve_feed(m, db, req); });
  // Both settings functions share one handler and differ only in the update flag.
  for (bool update : {false, true}) {
    const std::string name = update ? "updateCalendarSettings" : "getCalendarSettings";
    router.add("POST", kFunctionsPrefix + name,
               [&m, &db, &config, name, update](const HttpRequest& req, const Caller& caller) {
                 // The prefix also matches longer names, which are no function of this module.
                 if (req.path != kFunctionsPrefix + name) {
                   return error_response(error(Code::kNotFound, "There is no function at " + req.path + "."));
                 }
                 return callable(m, db, config, req, caller, update);
               });
  }
}

}  // namespace uvo::calendar
