// Any text as a planner reply: decoding either gives a decision or refuses it with a rejection of the
// protocol, and the answer preview never fails. Anything else that escapes ends the run as a finding.

#include "varnel/agent/agent_answer_preview.h"
#include "varnel/agent/agent_plan_validation_exception.h"
#include "varnel/agent/agent_planner_protocol.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using varnel::agent::AgentPlannerProtocol;

const QStringList kAllowed = {QStringLiteral("https://shop.test/p/1"),
                              QStringLiteral("https://shop.test/item#reviews"),
                              QStringLiteral("https://shop.test/s?q=x&state=IN")};
const QSet<QString> kElements = {QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("x9")};
const QStringList kRead = {QStringLiteral("https://shop.test/p/1"),
                           QStringLiteral("https://news.test/story")};

// The first byte chooses how the rest becomes text: as UTF-8, or as raw UTF-16 code units, which can
// hold lone surrogates a streamed reply may end in.
QString textOf(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return {};
  }
  if (data[0] % 2 == 0) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  }
  return QString(reinterpret_cast<const QChar*>(data + 1), static_cast<qsizetype>((size - 1) / 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString reply = textOf(data, size);
  try {
    AgentPlannerProtocol::decode(reply, kAllowed, kElements, kRead);
  } catch (const varnel::agent::AgentPlanValidationException& rejection) {
    if (rejection.code().isEmpty() || rejection.message().isEmpty() || rejection.feedback().isEmpty()) {
      std::abort();
    }
  }
  AgentPlannerProtocol::visibleAnswerPreview(reply, kRead);
  varnel::agent::AgentAnswerPreview::extract(reply);
  return 0;
}
