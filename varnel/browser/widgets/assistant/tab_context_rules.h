#pragma once

#include "varnel/browser/tab_manager.h"

#include <QString>

namespace varnel::browser {

// The texts of the AI tab-context selector for the tabs open now and the chosen set.
struct TabContextSummary {
  int tabCount = 0;
  int selectedCount = 0;
  bool allSelected = false;
  QString status{};
  // "Select all" or "Clear all".
  QString action{};
  QString footer{};
};

TabContextSummary tabContextSummary(const TabManagerState& tabs);

// The line under a tab's title: "New Tab" for no address, the address itself when it has no host, else
// the host without its first "www." and the path unless it is the root.
QString tabContextSubtitle(const QString& url);

}  // namespace varnel::browser
