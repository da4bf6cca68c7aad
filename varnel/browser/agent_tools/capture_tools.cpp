/*
 * Turns the task tab into a PDF or a PNG through the tool host and returns the host's text. The
 * PDF is one host call, while the screenshot captures first and saves second.
 */
#include "varnel/browser/agent_tools/capture_tools.h"

#include "foundation/time.h"
#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"

namespace varnel::browser {

// Every argument is named before its co_await: g++ 12 mishandles temporaries built inside one.
QCoro::Task<QString> CaptureTools::savePdf(AgentToolCall call) {
  const std::optional<quint64> session = call.session;
  const std::optional<QString> fileName = call.optional(QStringLiteral("filename"));
  co_return co_await context_.host.exportPagePdf(call.tab, session, fileName);
}

QCoro::Task<QString> CaptureTools::screenshot(AgentToolCall call) {
  // Taken before the wait and tested right after it, ahead of the next use of context_, which this
  // object does not own.
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  QByteArray bytes = co_await context_.host.capturePagePng(call.tab);
  AgentToolErrors::ensureAlive(alive);
  // Comes before saving, so an exception here leaves the captured bytes unsaved.
  context_.host.checkAgentSession(call.session);
  const QString name =
      call.optional(QStringLiteral("filename"))
          .value_or(QStringLiteral("screenshot_%1.png").arg(context_.clock.now().millisecondsSinceEpoch()));
  const QString mime = QStringLiteral("image/png");
  co_return co_await context_.host.saveToolBytes(call.tab, std::move(bytes), name, mime);
}

}  // namespace varnel::browser
