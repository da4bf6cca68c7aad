#include "varnel/storage/stored_tabs_text.h"

#include "foundation/json.h"

namespace varnel::storage {

std::string StoredTabsText::textOf(const QList<BrowserTab>& tabs) {
  ++save_;
  std::string text;
  text.reserve(2 + std::size_t(tabs.size()) * 256);
  text += '[';
  for (qsizetype i = 0; i < tabs.size(); ++i) {
    if (i > 0) text += ',';
    const QByteArray& part = textOf(tabs[i]);
    text.append(part.constData(), std::size_t(part.size()));
  }
  text += ']';
  forgetUnused(tabs.size());
  return text;
}

// Two tabs with one id (only a damaged stored list has them) take turns in the one entry: each is
// serialised afresh whenever the other was the last seen, so the text stays right.
const QByteArray& StoredTabsText::textOf(const BrowserTab& tab) {
  Entry& entry = entries_[tab.tabId];
  if (entry.usedIn == 0 || !entry.tab.storesSameAs(tab)) {
    entry.text = foundation::dumpJsonUtf8(tab.toJson());
    entry.tab = tab;
  }
  entry.usedIn = save_;
  return entry.text;
}

// Closed tabs' text goes, so the kept text never outgrows the strip.
void StoredTabsText::forgetUnused(qsizetype used) {
  if (entries_.size() <= used) return;
  entries_.removeIf([this](const auto& entry) { return entry.value().usedIn != save_; });
}

}  // namespace varnel::storage
