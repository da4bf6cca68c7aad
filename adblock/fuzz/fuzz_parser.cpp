// Fuzzes list parsing and engine building: the input, cut in two, is two filter lists, and the engine built
// from them answers a few fixed requests and cosmetic queries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filter_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view list(reinterpret_cast<const char*>(data), size);
  // Split the input in two lists so that blocks and lines cut at the end of a list are exercised as well.
  const std::string_view lists[] = {list.substr(0, size / 2), list.substr(size / 2)};
  auto engine = adblock::engine::FilterEngine::build(lists);
  static const char* const kRequests[][3] = {
      {"https://ads.example.com/banner/ad.js?x=1", "https://news.example.org/", "script"},
      {"http://192.168.0.1:8080/track.gif", "https://a.b.example.co.uk/page", "image"},
      {"https://cdn.example.net/", "https://cdn.example.net/", "main_frame"},
      {"https://pop.example/x", "https://site.example/", "popup"},
  };
  for (const auto& r : kRequests) {
    auto request = adblock::engine::Request::make(r[0], r[1], r[2], "GET");
    if (request) (void)engine->check(*request);
  }
  auto resources = engine->cosmeticResources("https://www.example.com/page");
  std::vector<std::string> classes{"ad", "banner", "x"}, ids{"top", "ad"};
  (void)engine->hiddenClassIdSelectors(classes, ids, resources.exceptions);
  return 0;
}
