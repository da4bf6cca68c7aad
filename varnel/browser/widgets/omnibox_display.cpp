/*
 * Works out the texts of the address field and its neighbours, and which dropdown row is
 * highlighted next. The functions keep no state and do not call one another, so their order is up
 * to the caller: bounding limits a huge address, display makes it readable, and fitting cuts the
 * result to a pixel width. Bounding and fitting share one search for the end of the host, so both
 * agree on which part must survive.
 */
#include "varnel/browser/widgets/omnibox_display.h"

#include "foundation/readable_address.h"
#include "foundation/url.h"
#include "varnel/browser/browser_state.h"

#include <QUrl>

#include <algorithm>

namespace varnel::browser {

namespace {

// Where the host of an address or of a display address ends. A scheme counts only at the very start:
// "://" further on is part of the path.
qsizetype omniboxHostEnd(const QString& text) {
  const qsizetype colon = text.indexOf(u':');
  const bool schemed = colon > 0 && QStringView(text).mid(colon, 3) == u"://" &&
                       std::all_of(text.begin(), text.begin() + colon, [](QChar c) {
                         return c.isLetterOrNumber() || c == u'+' || c == u'.' || c == u'-';
                       });
  // One pass that stops at the first of them: the address may be megabytes long.
  const auto start = text.begin() + (schemed ? colon + 3 : 0);
  // With no delimiter the whole text counts as host and the result is its length.
  return std::find_if(start, text.end(), [](QChar c) { return c == u'/' || c == u'?' || c == u'#'; }) -
         text.begin();
}

}  // namespace

QString OmniboxDisplay::displayAddress(const QString& address, bool wide,
                                       const std::function<bool(char32_t)>& drawable) {
  if (BrowserState::isHome(address)) return {};
  if (wide) {
    QString text = foundation::readableLetters(address, drawable);
    for (const auto& scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
      // At most one scheme is removed; a second one behind it stays visible.
      if (text.startsWith(scheme)) {
        text = text.mid(scheme.size());
        break;
      }
    }
    if (text.endsWith(u'/')) text.chop(1);
    return foundation::segmentsInOrder(text);
  }
  const std::optional<QUrl> url = foundation::parseUrl(address);
  // An address that does not parse is shown as it is rather than as an empty field.
  return url ? foundation::shownHost(*url) : address;
}

QString OmniboxDisplay::editAddress(const QString& address, const std::function<bool(char32_t)>& drawable) {
  return BrowserState::isHome(address) ? QString() : foundation::editableAddress(address, drawable);
}

QString OmniboxDisplay::boundedAddress(const QString& address) {
  const qsizetype hostEnd = omniboxHostEnd(address);
  const qsizetype keep = (hostEnd <= kMaxHostLength ? hostEnd : 0) + kMaxLengthAfterHost;
  if (address.size() <= keep) return address;
  // Whole characters and whole escapes, so that what is kept parses as the address did.
  qsizetype cut = keep;
  if (address[cut - 1].isHighSurrogate()) --cut;
  // The cut can split an escape such as "%41": a tail of "%" loses one character and "%4" loses
  // two, while a complete "%41" stays. `keep` is at least 1024, so both indexes exist.
  if (address[cut - 1] == u'%') {
    cut -= 1;
  } else if (address[cut - 2] == u'%') {
    cut -= 2;
  }
  return address.left(cut);
}

QString OmniboxDisplay::fitAddress(const QString& display, int width, const QFontMetrics& metrics) {
  if (metrics.horizontalAdvance(display) <= width) return display;
  const QString head = display.left(omniboxHostEnd(display));
  // The ellipsis is measured with the host because eliding on the right needs room for it;
  // otherwise it would replace the host's last letters.
  if (metrics.horizontalAdvance(head + QChar(0x2026)) > width)
    return metrics.elidedText(head, Qt::ElideLeft, width);
  return metrics.elidedText(display, Qt::ElideRight, width);
}

int OmniboxDisplay::stepHighlight(int highlighted, int rows, bool askRow, int step) {
  const int total = std::max(0, rows) + (askRow ? 1 : 0);
  if (total == 0) return -1;
  // From no highlight Up goes to the last suggestion row, past the ask row.
  if (highlighted < 0) return step > 0 ? 0 : (rows > 0 ? rows - 1 : total - 1);
  // With three rows and the ask row the total is 4: Down from 3 gives 0, Up from 0 gives 3. The
  // second modulo keeps a larger negative step from yielding a negative index.
  return (((highlighted + step + total) % total) + total) % total;
}

QString OmniboxDisplay::hint(bool isPrivate, bool wide, int fieldWidth) {
  if (isPrivate) return QStringLiteral("Search privately");
  // A field of 260 gets the long hint even on a narrow window; 259 gets the short one.
  if (wide || fieldWidth >= 260) return QStringLiteral("Search or enter address");
  return QStringLiteral("Search or URL");
}

QString OmniboxDisplay::siteInformationTooltip(bool secure, bool isPrivate) {
  // Private browsing takes precedence, so `secure` has no effect on its tooltip.
  if (isPrivate) return QStringLiteral("Private browsing information");
  return secure ? QStringLiteral("Site information · HTTPS connection")
                : QStringLiteral("Site information · Connection is not HTTPS");
}

QString OmniboxDisplay::tabCountText(int count) {
  const int shown = std::max(0, count);
  return shown < 100 ? QString::number(shown) : QStringLiteral("99+");
}

// Gives the exact number where the counter stops at "99+": 150 tabs read "Open tabs (150)".
QString OmniboxDisplay::openTabsTooltip(int count) {
  return QStringLiteral("Open tabs (%1)").arg(std::max(0, count));
}

}  // namespace varnel::browser
