// Builds the engine from the embedded lists and replays a request file through the C interface.
//   adblock_bench [REQUESTS.jsonl] [--decisions FILE]
// Each request line is a JSON object with "url", "frameUrl" (the page that makes the request) and "cpt" (the
// request type in browser-extension words). The last line of output is one JSON object with the figures.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/url.h"
#include "library.h"
#include "varnel/adblock.h"

namespace {

struct Replayed {
  std::string url;
  std::string frameUrl;
  std::string type;
};

// CPU time of the process, so that a build on a busy machine can be told apart from a slow one.
double cpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

std::vector<Replayed> readRequests(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Replayed> requests;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto value = nlohmann::json::parse(line);
    requests.push_back({value.at("url").get<std::string>(), value.at("frameUrl").get<std::string>(),
                        value.at("cpt").get<std::string>()});
  }
  return requests;
}

// 0 allowed, 1 blocked, 2 a block that an exception overrode; what the C interface answers, with the reason.
int decision(const adblock::engine::FilterEngine& engine, const Replayed& request) {
  if (!adblock::engine::httpHostOf(request.frameUrl) || !adblock::engine::httpHostOf(request.url)) return 0;
  auto made = adblock::engine::Request::make(request.url, request.frameUrl, request.type, "GET");
  if (!made) return 0;
  auto result = engine.check(*made);
  if (result.important) return 1;
  if (!result.blocked) return 0;
  return result.exception ? 2 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string requestsPath = VARNEL_ADBLOCK_BENCH_REQUESTS;
  std::string decisionsPath;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--decisions" && i + 1 < argc) {
      decisionsPath = argv[++i];
    } else {
      requestsPath = arg;
    }
  }
  try {
    std::vector<Replayed> requests = readRequests(requestsPath);
    double rssBefore = residentMegabytes();
    double cpuStart = cpuMilliseconds();
    auto buildStart = std::chrono::steady_clock::now();
    if (!varnel_adblock_initialize()) throw std::runtime_error("engine build failed");
    double buildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count();
    double buildCpuMs = cpuMilliseconds() - cpuStart;
    double rssAdded = residentMegabytes() - rssBefore;
    const auto* engine = adblock::processLibrary().builtEngine();
    std::cout << "requests: " << requests.size() << ", network filters: " << engine->networkFilterCount()
              << ", cosmetic filters: " << engine->cosmeticFilterCount() << ", build CPU time: " << buildCpuMs
              << " ms\n";

    constexpr int kWarmUpPasses = 3, kTimedPasses = 5;
    std::size_t blocked = 0;
    for (int pass = 0; pass < kWarmUpPasses; ++pass) {
      blocked = 0;
      for (const Replayed& r : requests) {
        blocked += varnel_adblock_matches(r.url.c_str(), r.frameUrl.c_str(), r.frameUrl.c_str(),
                                          r.type.c_str(), "GET", false);
      }
    }
    std::vector<double> micros;
    micros.reserve(requests.size() * kTimedPasses);
    for (int pass = 0; pass < kTimedPasses; ++pass) {
      for (const Replayed& r : requests) {
        auto start = std::chrono::steady_clock::now();
        bool verdict = varnel_adblock_matches(r.url.c_str(), r.frameUrl.c_str(), r.frameUrl.c_str(),
                                              r.type.c_str(), "GET", false);
        auto end = std::chrono::steady_clock::now();
        asm volatile("" : : "r"(verdict) : "memory");
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      }
    }
    double mean = 0;
    for (double m : micros) mean += m;
    mean /= static_cast<double>(std::max<std::size_t>(1, micros.size()));
    std::sort(micros.begin(), micros.end());
    auto percentile = [&](double p) {
      if (micros.empty()) return 0.0;
      return micros[std::min(micros.size() - 1,
                             static_cast<std::size_t>(p * static_cast<double>(micros.size())))];
    };

    if (!decisionsPath.empty()) {
      nlohmann::json codes = nlohmann::json::array();
      for (const Replayed& r : requests) codes.push_back(decision(*engine, r));
      std::ofstream(decisionsPath) << codes.dump() << "\n";
    }

    nlohmann::ordered_json figures;
    figures["build_ms"] = buildMs;
    figures["rss_mb"] = rssAdded;
    figures["median_us"] = percentile(0.5);
    figures["p99_us"] = percentile(0.99);
    figures["mean_us"] = mean;
    figures["blocked_fraction"] =
        requests.empty() ? 0.0 : static_cast<double>(blocked) / static_cast<double>(requests.size());
    std::cout << figures.dump() << std::endl;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "adblock_bench: " << error.what() << "\n";
    return 1;
  }
}
