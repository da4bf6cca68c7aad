#pragma once

#include "varnel_core/browser_tab.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <string>

namespace varnel::storage {

// The stored text of the tab list, with each tab's part kept between saves: a save serialises only the
// tabs whose stored fields changed since the one before and copies the others' text, so storing a
// strip of a thousand tabs after one change costs little more than copying its text. The result is
// byte for byte what serialising the whole list at once gives.
class StoredTabsText {
 public:
  // The compact JSON list of the tabs exactly as given (the caller has left out what is not stored).
  std::string textOf(const QList<BrowserTab>& tabs);

 private:
  struct Entry {
    BrowserTab tab;
    QByteArray text;
    quint64 usedIn = 0;
  };

  const QByteArray& textOf(const BrowserTab& tab);
  void forgetUnused(qsizetype used);

  QHash<QString, Entry> entries_;
  quint64 save_ = 0;
};

}  // namespace varnel::storage
