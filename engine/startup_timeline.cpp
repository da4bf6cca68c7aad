#include "engine/startup_timeline.h"

#include <QDateTime>

#include <unistd.h>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace engine {

namespace {

// How long ago the process started, from its start time in clock ticks after boot. Loading the
// program's libraries comes before main and is part of the start-up a user waits for.
std::optional<std::int64_t> processAgeMs() {
  std::ifstream stat("/proc/self/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold spaces and parentheses: the fields are counted after its last ")".
  const std::size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) {
    return std::nullopt;
  }
  std::istringstream fields(text.substr(nameEnd + 1));
  std::string field;
  // The start time is field 22 of the line; field 3 follows the name.
  for (int index = 3; index < 22; ++index) {
    fields >> field;
  }
  unsigned long long startTicks = 0;
  if (!(fields >> startTicks)) {
    return std::nullopt;
  }
  timespec sinceBoot{};
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  if (ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) {
    return std::nullopt;
  }
  const std::int64_t nowMs = std::int64_t(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1000000;
  const std::int64_t startMs = std::int64_t(startTicks) * 1000 / ticksPerSecond;
  return nowMs >= startMs ? std::optional(nowMs - startMs) : std::nullopt;
}

}  // namespace

StartupTimeline& StartupTimeline::instance() {
  static StartupTimeline timeline(qEnvironmentVariable(kVariable));
  return timeline;
}

StartupTimeline::StartupTimeline(const QString& path) {
  if (path.isEmpty()) {
    return;
  }
  file_.setFileName(path);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    return;
  }
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  processStartMs_ = now - processAgeMs().value_or(0);
  marked_.insert(startup_phase::kProcessStart);
  file_.write(QByteArray(startup_phase::kProcessStart) + " 0 " + QByteArray::number(processStartMs_) + '\n');
  file_.flush();
}

void StartupTimeline::record(const char* phase) {
  if (!enabled() || !marked_.insert(phase).second) {
    return;
  }
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  file_.write(QByteArray(phase) + ' ' + QByteArray::number(now - processStartMs_) + ' ' +
              QByteArray::number(now) + '\n');
  file_.flush();
}

}  // namespace engine
