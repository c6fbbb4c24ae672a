// libFuzzer target: every byte string a client can send goes through request decoding without
// crashing, hanging or leaking; decoded documents survive a JSON round trip.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "value_json.h"
#include "wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto request = uvo::backend::decode_request_text(text);
  if (request.ok()) {
    for (auto& w : request->writes) {
      auto json = uvo::backend::map_to_json(w.fields);
      auto back = uvo::backend::map_from_json(boost::json::value(json));
      if (!back.ok()) __builtin_trap();  // what we accepted must encode back
    }
  }
  for (std::string_view op : {"get", "query", "commit"}) (void)uvo::backend::decode_request_text(text, op);
  return 0;
}
