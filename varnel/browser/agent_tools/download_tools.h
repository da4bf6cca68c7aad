#pragma once

#include "varnel/browser/agent_tools/agent_tool_call.h"
#include "varnel_core/download_item.h"

#include <QCoroTask>
#include <QString>

namespace varnel::browser {

struct AgentToolContext;

// The agent's download tools, over the app's download manager: start a web download and wait a while
// for it, list, pause, resume or open downloads of the task tab's privacy, and sort completed files
// into folders by type.
class DownloadTools {
 public:
  static constexpr int kStatusLimit = 20;

  explicit DownloadTools(AgentToolContext& context) : context_(context) {}

  QCoro::Task<QString> download(AgentToolCall call);
  QString downloadStatus(const AgentToolCall& call) const;
  QString pauseDownload(const AgentToolCall& call);
  QString resumeDownload(const AgentToolCall& call);
  QCoro::Task<QString> openDownload(AgentToolCall call);
  QCoro::Task<QString> organizeDownloads(AgentToolCall call);

 private:
  // The download of `downloadId`, when it is of the task tab's privacy.
  DownloadItem sessionItem(const AgentToolCall& call) const;

  AgentToolContext& context_;
};

}  // namespace varnel::browser
