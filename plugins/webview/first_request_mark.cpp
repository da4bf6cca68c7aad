/*
 * Puts a mark on the start-up timeline for http and https requests; a request of another scheme
 * leaves none.
 */
#include "plugins/webview/first_request_mark.h"

#include "engine/startup_timeline.h"

namespace plugins::webview {

void FirstRequestMark::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QString scheme = info.requestUrl().scheme();
  if (scheme == u"http" || scheme == u"https") {
    engine::StartupTimeline::mark(engine::startup_phase::kFirstRequest);
  }
}

}  // namespace plugins::webview
