/*
 * Tests EventHub delivery by name and target, removal through unlisten and clear, and event-name
 * validation. It also tests EventTarget parsing, Channel numbering, the end marker and id parsing,
 * and closing in ResourceTable. Recorder stores each sink call as a callback id plus payload, and
 * each test compares those records with what it expects.
 */
#include "uvo/shell/events.h"

#include <gtest/gtest.h>

#include <vector>

namespace uvo::shell {
namespace {

struct Delivery {
  std::uint32_t callback;
  json::value payload;
};

class Recorder {
 public:
  // The lambda captures this, so the Recorder must outlive every hub or channel it feeds.
  CallbackSink sink() {
    return [this](std::uint32_t id, const json::value& payload) { got.push_back({id, payload}); };
  }
  std::vector<Delivery> got;
};

TEST(EventHub, DeliversByNameAndTarget) {
  Recorder rec;
  // The hub's own label "main" decides which targets reach listeners registered with
  // EventTarget{}.
  EventHub hub("main", rec.sink());
  auto any = hub.listen("deep-link://new-url", EventTarget{}, 11);
  auto to_main = hub.listen("deep-link://new-url", EventTarget{EventTarget::Kind::kAnyLabel, "main"}, 12);
  auto other = hub.listen("update", EventTarget{}, 13);
  ASSERT_TRUE(any.ok() && to_main.ok() && other.ok());
  EXPECT_NE(any.value(), to_main.value());

  // An Any emit reaches 11 and 12. An AnyLabel "main" emit reaches 11, because "main" is the hub's
  // label, and 12, because that is its label. "elsewhere" reaches neither, and 13 never fires
  // because it listens to "update".
  const struct {
    EventTarget target;
    std::vector<std::uint32_t> reached;
  } cases[] = {
      {EventTarget{}, {11, 12}},
      {EventTarget{EventTarget::Kind::kAnyLabel, "main"}, {11, 12}},
      {EventTarget{EventTarget::Kind::kAnyLabel, "elsewhere"}, {}},
  };
  for (const auto& c : cases) {
    rec.got.clear();
    EXPECT_EQ(hub.emit("deep-link://new-url", json::array{"redovivid://auth-callback#x"}, c.target), c.reached.size());
    std::vector<std::uint32_t> reached;
    for (const auto& d : rec.got) {
      reached.push_back(d.callback);
      EXPECT_EQ(d.payload.at("event"), json::value("deep-link://new-url"));
      EXPECT_EQ(d.payload.at("payload"), (json::array{"redovivid://auth-callback#x"}));
    }
    EXPECT_EQ(reached, c.reached) << c.target.label;
  }
  // The last case cleared the records and reached no one, so nothing remains.
  EXPECT_EQ(rec.got.size(), 0u);
}

TEST(EventHub, UnlistenAndClearStopDelivery) {
  Recorder rec;
  EventHub hub("main", rec.sink());
  auto a = hub.listen("tick", EventTarget{}, 1).value();
  hub.listen("tick", EventTarget{}, 2);
  hub.unlisten("other", a);  // wrong name: nothing removed
  EXPECT_EQ(hub.size(), 2u);
  hub.unlisten("tick", a);
  // With 1 removed, only handler 2 receives the event.
  EXPECT_EQ(hub.emit("tick", 1, EventTarget{}), 1u);
  ASSERT_EQ(rec.got.size(), 1u);
  EXPECT_EQ(rec.got[0].callback, 2u);
  hub.clear();
  // clear removes every listener, so emit reports 0 deliveries.
  EXPECT_EQ(hub.emit("tick", 2, EventTarget{}), 0u);
}

TEST(EventHub, RefusesInvalidNames) {
  Recorder rec;
  EventHub hub("main", rec.sink());
  // The empty name fails; each other name contains at least one byte outside letters, digits and -
  // / : _.
  for (const char* name : {"", "has space", "semi;colon", "quote\"", "emoji\xF0\x9F\x8E\xB5"}) {
    EXPECT_FALSE(hub.listen(name, EventTarget{}, 1).ok()) << name;
  }
  for (const char* name : {"deep-link://new-url", "update_ready", "a/b:c-d"}) {
    EXPECT_TRUE(hub.listen(name, EventTarget{}, 1).ok()) << name;
  }
}

TEST(EventTarget, ParsesTheTwoKinds) {
  auto any = EventTarget::from_json(json::parse(R"({"kind":"Any"})"));
  ASSERT_TRUE(any.ok());
  EXPECT_EQ(any.value().kind, EventTarget::Kind::kAny);
  auto label = EventTarget::from_json(json::parse(R"({"kind":"AnyLabel","label":"main"})"));
  ASSERT_TRUE(label.ok());
  EXPECT_EQ(label.value().label, "main");
  // A bare string, an unsupported kind, AnyLabel without a label, and a missing kind must each
  // fail.
  for (const char* bad : {R"("Any")", R"({"kind":"Window","label":"main"})", R"({"kind":"AnyLabel"})", "{}"}) {
    EXPECT_FALSE(EventTarget::from_json(json::parse(bad)).ok()) << bad;
  }
}

TEST(Channel, NumbersMessagesThenEnds) {
  Recorder rec;
  auto id = Channel::parse_id(json::value("__CHANNEL__:4242"));
  ASSERT_TRUE(id.ok());
  Channel channel(id.value(), rec.sink());
  channel.send(json::object{{"event", "Started"}});
  channel.send(json::object{{"event", "Progress"}});
  channel.close();
  // The send after close produces nothing, which is why exactly three records are expected.
  channel.send(json::object{{"event", "late"}});
  ASSERT_EQ(rec.got.size(), 3u);
  for (const auto& d : rec.got) EXPECT_EQ(d.callback, 4242u);
  EXPECT_EQ(json::serialize(rec.got[0].payload), R"({"index":0,"message":{"event":"Started"}})");
  EXPECT_EQ(json::serialize(rec.got[1].payload), R"({"index":1,"message":{"event":"Progress"}})");
  EXPECT_EQ(json::serialize(rec.got[2].payload), R"({"index":2,"end":true})");
  // 99999999999 exceeds the uint32 range, so from_chars reports it out of range.
  for (const char* bad : {"__CHANNEL__:", "__CHANNEL__:x1", "CHANNEL:1", "__CHANNEL__:99999999999"}) {
    EXPECT_FALSE(Channel::parse_id(json::value(bad)).ok()) << bad;
  }
  EXPECT_FALSE(Channel::parse_id(json::value(7)).ok());
}

TEST(ResourceTable, ClosesKnownIdsOnce) {
  ResourceTable table;
  auto rid = table.add(std::make_shared<int>(5));
  EXPECT_EQ(*std::static_pointer_cast<int>(table.get(rid)), 5);
  EXPECT_TRUE(table.close(rid).ok);
  auto again = table.close(rid);
  EXPECT_FALSE(again.ok);
  // The error text names the rid that failed to close.
  EXPECT_NE(again.message.find(std::to_string(rid)), std::string::npos);
  EXPECT_EQ(table.get(rid), nullptr);
}

}  // namespace
}  // namespace uvo::shell
