#include "varnel/browser/widgets/omnibox_display.h"

#include "varnel/browser/browser_state.h"

#include <QUrl>

#include <algorithm>

namespace varnel::browser {

QString OmniboxDisplay::displayAddress(const QString& address, bool wide) {
  if (BrowserState::isHome(address)) return {};
  if (wide) {
    QString text = address;
    for (const auto& scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
      if (text.startsWith(scheme)) {
        text = text.mid(scheme.size());
        break;
      }
    }
    if (text.endsWith(u'/')) text.chop(1);
    return text;
  }
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid()) return address;
  QString host = url.host();
  const auto www = host.indexOf(QStringLiteral("www."));
  if (www >= 0) host.remove(www, 4);
  return host;
}

int OmniboxDisplay::stepHighlight(int highlighted, int rows, int step) {
  const int total = std::max(0, rows) + 1;
  return (((highlighted + step + total) % total) + total) % total;
}

QString OmniboxDisplay::hint(bool isPrivate, bool wide, int fieldWidth) {
  if (isPrivate) return QStringLiteral("Search privately");
  if (wide || fieldWidth >= 260) return QStringLiteral("Search or enter address");
  return QStringLiteral("Search or URL");
}

QString OmniboxDisplay::siteInformationTooltip(bool secure, bool isPrivate) {
  if (isPrivate) return QStringLiteral("Private browsing information");
  return secure ? QStringLiteral("Site information · HTTPS connection")
                : QStringLiteral("Site information · Connection is not HTTPS");
}

QString OmniboxDisplay::tabCountText(int count) {
  const int shown = std::max(0, count);
  return shown < 100 ? QString::number(shown) : QStringLiteral("99+");
}

QString OmniboxDisplay::openTabsTooltip(int count) {
  return QStringLiteral("Open tabs (%1)").arg(std::max(0, count));
}

}  // namespace varnel::browser
