#pragma once

#include "foundation/time.h"
#include "varnel_core/download_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace varnel::browser {

// Which download the download card shows. It shows downloads of the active tab's privacy only: running
// ones always, finished or failed ones for a few seconds after the card first sees them so, and
// nothing that had finished before the card appeared.
struct DownloadIndicatorRules {
  static constexpr std::chrono::seconds kShowFinishedFor{5};

  struct View {
    // The download the open warning asks the user about, else the first download waiting for the user's
    // choice, else the first running one, else the last one shown; none hides the card.
    std::optional<DownloadItem> shown;
    // How many more downloads are shown beside it.
    int more = 0;
  };

  struct HideSteps {
    // Finished before the card appeared: hidden at once.
    QSet<QString> hideNow;
    // Just seen finished: hidden once their time is up.
    QStringList startTimers;
  };

  // Everything already finished when the card starts.
  static QSet<QString> hiddenAtStart(const QList<DownloadItem>& items);
  // `timing`: the downloads whose time is already running.
  static HideSteps hideSteps(const QList<DownloadItem>& items, const foundation::Time& startedAt,
                             const QSet<QString>& hidden, const QSet<QString>& timing);
  // `askedAbout`: the id of the download whose warning is open, "" while none is.
  static View view(const QList<DownloadItem>& items, bool wantPrivate, const foundation::Time& startedAt,
                   const QSet<QString>& hidden, const QString& askedAbout = {});
};

}  // namespace varnel::browser
