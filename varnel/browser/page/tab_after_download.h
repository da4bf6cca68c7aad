#pragma once

#include <QString>

#include <optional>

namespace varnel::browser {

// What becomes of a tab whose own navigation turned out to be a file to download: the engine
// downloads it and leaves the view showing what it showed before, which may be nothing at all.
enum class TabAfterDownload {
  // The tab shows what its view shows.
  keep,
  // The tab shows the address of a file its view never opened: back to the view's page.
  showViewPage,
  // It left Home for the file and its view has no page: back Home.
  goHome,
  // It was opened for the file and its view has no page: it closes.
  close,
};

// `viewUrl` is the address the tab's view last reported, none when it never reported one.
TabAfterDownload tabAfterDownload(const QString& tabUrl, const std::optional<QString>& viewUrl,
                                  bool leftHome);

}  // namespace varnel::browser
