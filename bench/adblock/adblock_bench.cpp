// Builds the engine from the embedded lists and replays request files through the C interface.
//   adblock_bench [REQUESTS.jsonl ...] [--decisions FILE]
// Each request line is a JSON object with "url", "frameUrl" (the page that makes the request) and "cpt" (the
// request type in browser-extension words). Without files, the three workloads of data/ are replayed: pages
// as they load; long ad, pixel and analytics requests; and the kinds of request that meet the lists' regular
// expressions. Each file's figures come as a whole and per URL length, since a request's cost must not grow
// with its URL, with its slowest requests by name. The last line of output is one JSON object with the
// figures. --decisions writes each file's decisions as one JSON array per line. Before that last line, each
// embedded list's lines are accounted for: how many became filters, how many rules "!#if" blocks left out,
// and how many the engine refused, by the option or form it does not apply.
//
// Goals: no request costs more than 25 times the engine's median over all the files' requests, a request's
// cost being the median of its timed passes, so that only what is slow every time counts; for the default
// files, the median of the page-load file 20 % below the 0.736 us this bench measured for it before the last
// round of work on the common path, and every decision equal to the one recorded in data/decisions.txt, so
// that a change made for speed is seen to leave the answers alone.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "bundle.h"
#include "engine/url.h"
#include "library.h"
#include "varnel/adblock.h"

namespace {

struct Replayed {
  std::string url;
  std::string frameUrl;
  std::string type;
};

// URL lengths in bytes: up to each bound but the last, which takes the rest.
struct LengthBucket {
  const char* name;
  std::size_t below;
};
constexpr std::array<LengthBucket, 4> kBuckets{
    {{"<256B", 256}, {"<1KB", 1024}, {"<4KB", 4096}, {">=4KB", 0}}};

std::size_t bucketOf(std::size_t length) {
  for (std::size_t i = 0; i + 1 < kBuckets.size(); ++i) {
    if (length < kBuckets[i].below) return i;
  }
  return kBuckets.size() - 1;
}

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

bool matches(const Replayed& r) {
  return varnel_adblock_matches(r.url.c_str(), r.frameUrl.c_str(), r.frameUrl.c_str(), r.type.c_str(), "GET",
                                false);
}

// Median, 99th percentile and mean of a set of timings, which it sorts.
nlohmann::ordered_json summary(std::vector<double>& micros) {
  nlohmann::ordered_json figures;
  figures["count"] = micros.size();
  if (micros.empty()) return figures;
  std::sort(micros.begin(), micros.end());
  auto percentile = [&](double p) {
    return micros[std::min(micros.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(micros.size())))];
  };
  double mean = 0;
  for (double m : micros) mean += m;
  figures["median_us"] = percentile(0.5);
  figures["p99_us"] = percentile(0.99);
  figures["mean_us"] = mean / static_cast<double>(micros.size());
  return figures;
}

constexpr int kTimedPasses = 5;
constexpr double kWorstToMedianGoal = 25;
// The median of the page-load file, the common path: 20 % below the 0.736 us it took before the last round
// of work on that path, measured the same way, pinned to one core of this machine.
constexpr double kPageLoadMedianBeforeUs = 0.736;
constexpr double kPageLoadMedianGoalUs = 0.8 * kPageLoadMedianBeforeUs;
constexpr std::size_t kSlowestShown = 5;

// One file replayed: its figures, and each request's cost, the median of its timed passes.
struct Replay {
  nlohmann::ordered_json figures;
  std::vector<double> costs;
};

double medianOf(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

// The figures of one request file: warmed up, then timed request by request over several passes.
Replay replay(const std::vector<Replayed>& requests) {
  constexpr int kWarmUpPasses = 3;
  for (int pass = 0; pass < kWarmUpPasses; ++pass) {
    for (const Replayed& r : requests) matches(r);
  }
  std::vector<double> micros;
  std::array<std::vector<double>, kBuckets.size()> bucketMicros;
  std::vector<std::array<double, kTimedPasses>> passes(requests.size());
  std::size_t blocked = 0;
  for (int pass = 0; pass < kTimedPasses; ++pass) {
    blocked = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const Replayed& r = requests[i];
      auto start = std::chrono::steady_clock::now();
      bool verdict = matches(r);
      auto end = std::chrono::steady_clock::now();
      asm volatile("" : : "r"(verdict) : "memory");
      blocked += verdict;
      double elapsed = std::chrono::duration<double, std::micro>(end - start).count();
      micros.push_back(elapsed);
      bucketMicros[bucketOf(r.url.size())].push_back(elapsed);
      passes[i][static_cast<std::size_t>(pass)] = elapsed;
    }
  }
  Replay result;
  for (const auto& timings : passes) result.costs.push_back(medianOf({timings.begin(), timings.end()}));
  nlohmann::ordered_json& figures = result.figures;
  figures = summary(micros);
  figures.erase("count");
  figures["requests"] = requests.size();
  figures["blocked_fraction"] =
      requests.empty() ? 0.0 : static_cast<double>(blocked) / static_cast<double>(requests.size());
  nlohmann::ordered_json byLength;
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    nlohmann::ordered_json bucket = summary(bucketMicros[i]);
    bucket["count"] = bucketMicros[i].size() / kTimedPasses;
    byLength[kBuckets[i].name] = bucket;
  }
  figures["by_length"] = byLength;
  return result;
}

// The requests of one file that cost the most, dearest first, as (cost, index).
std::vector<std::pair<double, std::size_t>> slowest(const std::vector<double>& costs, std::size_t count) {
  std::vector<std::pair<double, std::size_t>> ranked;
  for (std::size_t i = 0; i < costs.size(); ++i) ranked.emplace_back(costs[i], i);
  count = std::min(count, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count), ranked.end(),
                    std::greater<>());
  ranked.resize(count);
  return ranked;
}

std::string shortened(const std::string& url) {
  constexpr std::size_t kShown = 110;
  return url.size() <= kShown ? url : url.substr(0, kShown) + "... (" + std::to_string(url.size()) + " B)";
}

void printTable(const std::string& name, const nlohmann::ordered_json& figures) {
  std::cout << name << ": " << figures["requests"] << " requests\n";
  auto row = [](const std::string& label, const nlohmann::ordered_json& f) {
    std::cout << "  " << std::left << std::setw(8) << label << std::right << std::setw(6) << f["count"];
    if (f.contains("median_us")) {
      std::cout << std::fixed << std::setprecision(2) << "  median " << std::setw(7)
                << f["median_us"].get<double>() << " us  p99 " << std::setw(7) << f["p99_us"].get<double>()
                << " us  mean " << std::setw(7) << f["mean_us"].get<double>() << " us";
    }
    std::cout << "\n";
  };
  nlohmann::ordered_json total = figures;
  total["count"] = figures["requests"];
  row("all", total);
  for (const auto& [label, bucket] : figures["by_length"].items()) row(label, bucket);
}

// Decisions of every file, one JSON array per file and line.
std::string decisionLines(const adblock::engine::FilterEngine& engine,
                          const std::vector<std::vector<Replayed>>& files) {
  std::string lines;
  for (const std::vector<Replayed>& requests : files) {
    nlohmann::json codes = nlohmann::json::array();
    for (const Replayed& r : requests) codes.push_back(decision(engine, r));
    lines += codes.dump() + "\n";
  }
  return lines;
}

// Compares the decisions with the recorded ones and names the first requests that differ; the number that
// differ, or every request when the record does not fit the files.
std::size_t differingDecisions(const std::string& lines, const std::string& recordPath,
                               const std::vector<std::vector<Replayed>>& files) {
  std::ifstream in(recordPath);
  std::vector<nlohmann::json> recorded;
  std::string line;
  while (std::getline(in, line)) recorded.push_back(nlohmann::json::parse(line));
  std::istringstream current(lines);
  std::size_t total = 0, differing = 0;
  for (std::size_t file = 0; file < files.size(); ++file) {
    std::getline(current, line);
    nlohmann::json now = nlohmann::json::parse(line);
    total += now.size();
    if (file >= recorded.size() || recorded[file].size() != now.size()) {
      differing += now.size();
      continue;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i] == recorded[file][i]) continue;
      if (++differing <= kSlowestShown) {
        std::cout << "  differs: " << recorded[file][i] << " -> " << now[i] << " "
                  << shortened(files[file][i].url) << "\n";
      }
    }
  }
  std::cout << "decisions: " << total - differing << " of " << total << " as recorded\n";
  return differing;
}

// Each embedded list read on its own, so that its lines are told apart from the other's.
nlohmann::ordered_json listLines() {
  const adblock::Bundle& bundle = adblock::embeddedBundle();
  const std::pair<const char*, std::string_view> lists[] = {{"easylist", bundle.easyList},
                                                            {"easyprivacy", bundle.easyPrivacy}};
  nlohmann::ordered_json figures;
  for (const auto& [name, text] : lists) {
    const std::string_view pieces[] = {text};
    const adblock::engine::LineReport report = adblock::engine::FilterEngine::build(pieces)->lineReport();
    std::vector<std::pair<std::size_t, std::string>> reasons;
    std::size_t refused = 0;
    for (const auto& [reason, count] : report.refused) {
      reasons.emplace_back(count, reason);
      refused += count;
    }
    std::sort(reasons.begin(), reasons.end(), std::greater<>());
    std::cout << name << ": " << report.filters << " lines read as filters, " << report.excluded
              << " left out by !#if, " << refused << " refused\n";
    nlohmann::ordered_json byReason;
    for (const auto& [count, reason] : reasons) {
      std::cout << "  " << std::setw(6) << count << "  " << reason << "\n";
      byReason[reason] = count;
    }
    figures[name] = {{"filters", report.filters},
                     {"excluded", report.excluded},
                     {"refused", refused},
                     {"refused_by_reason", byReason}};
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> requestPaths;
  std::string decisionsPath;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--decisions" && i + 1 < argc) {
      decisionsPath = argv[++i];
    } else {
      requestPaths.push_back(arg);
    }
  }
  bool defaultFiles = requestPaths.empty();
  if (defaultFiles) {
    requestPaths = {VARNEL_ADBLOCK_BENCH_REQUESTS, VARNEL_ADBLOCK_BENCH_LONG_REQUESTS,
                    VARNEL_ADBLOCK_BENCH_TAIL_REQUESTS};
  }
  try {
    std::vector<std::vector<Replayed>> files;
    for (const std::string& path : requestPaths) files.push_back(readRequests(path));
    double rssBefore = residentMegabytes();
    double cpuStart = cpuMilliseconds();
    auto buildStart = std::chrono::steady_clock::now();
    if (!varnel_adblock_initialize()) throw std::runtime_error("engine build failed");
    double buildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count();
    double buildCpuMs = cpuMilliseconds() - cpuStart;
    double rssAdded = residentMegabytes() - rssBefore;
    const auto* engine = adblock::processLibrary().builtEngine();
    std::cout << "network filters: " << engine->networkFilterCount()
              << ", cosmetic filters: " << engine->cosmeticFilterCount() << ", build CPU time: " << buildCpuMs
              << " ms\n";

    nlohmann::ordered_json figures;
    figures["build_ms"] = buildMs;
    figures["rss_mb"] = rssAdded;
    std::vector<double> allCosts;
    double worst = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      Replay replayed = replay(files[i]);
      std::string name = std::filesystem::path(requestPaths[i]).filename().string();
      printTable(name, replayed.figures);
      nlohmann::ordered_json slow = nlohmann::ordered_json::array();
      for (auto [cost, index] : slowest(replayed.costs, kSlowestShown)) {
        std::cout << "  slow " << std::fixed << std::setprecision(2) << std::setw(7) << cost << " us  "
                  << shortened(files[i][index].url) << "\n";
        slow.push_back({{"us", cost}, {"url", files[i][index].url}});
        worst = std::max(worst, cost);
      }
      replayed.figures["slowest"] = slow;
      figures[name] = replayed.figures;
      allCosts.insert(allCosts.end(), replayed.costs.begin(), replayed.costs.end());
    }
    double median = allCosts.empty() ? 0 : medianOf(allCosts);
    double ratio = median > 0 ? worst / median : 0;
    std::cout << std::fixed << std::setprecision(2) << "worst request " << worst << " us, median request "
              << median << " us: " << ratio << "x, "
              << bench::goalNote(ratio, {kWorstToMedianGoal, "x median", false}) << "\n";
    figures["median_request_us"] = median;
    figures["worst_request_us"] = worst;
    if (defaultFiles) {
      double pageLoadMedian =
          figures[std::filesystem::path(requestPaths[0]).filename().string()]["median_us"];
      std::cout << "page-load median " << std::setprecision(3) << pageLoadMedian << " us, " << std::showpos
                << std::setprecision(1) << 100 * (pageLoadMedian / kPageLoadMedianBeforeUs - 1)
                << std::noshowpos << " % against " << std::setprecision(3) << kPageLoadMedianBeforeUs
                << " us before, " << bench::goalNote(pageLoadMedian, {kPageLoadMedianGoalUs, "us", false})
                << "\n";
    }

    std::string lines = decisionLines(*engine, files);
    if (defaultFiles) {
      std::size_t differing = differingDecisions(lines, VARNEL_ADBLOCK_BENCH_DECISIONS, files);
      std::cout << "decisions differing " << differing << ", "
                << bench::goalNote(static_cast<double>(differing), {0, "requests", false}) << "\n";
      figures["decisions_differing"] = differing;
    }
    if (!decisionsPath.empty()) std::ofstream(decisionsPath) << lines;
    figures["list_lines"] = listLines();
    std::cout << figures.dump() << std::endl;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "adblock_bench: " << error.what() << "\n";
    return 1;
  }
}
