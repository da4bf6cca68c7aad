#pragma once

#include <QFontMetrics>
#include <QString>

#include <functional>

namespace varnel::browser {

// The rules of the omnibox that need no widget: what the field shows and how the highlight moves.
class OmniboxDisplay {
 public:
  static constexpr int kMaxRows = 8;

  // Past this many characters after its host, an address is wider than any field.
  static constexpr qsizetype kMaxLengthAfterHost = 1024;
  // Longer than this, what stands where a host would is no host, and is cut like the rest.
  static constexpr qsizetype kMaxHostLength = 1024;

  // The part of an address that the field can show: its host whole, then at most kMaxLengthAfterHost
  // characters. A page can make its address megabytes long, again and again, with history.replaceState;
  // the display measures only this part.
  static QString boundedAddress(const QString& address);
  // What the field shows while the user is not editing: on a wide window the address as people read it
  // (foundation::readableAddress, with what `drawable` (design::drawableIn) refuses left escaped) without
  // "http://" or "https://", laid out from the left with its host first; on a narrow one the host.
  static QString displayAddress(const QString& address, bool wide,
                                const std::function<bool(char32_t)>& drawable = {});
  // What the field holds when the user starts editing: the address as people read it without invisible
  // marks (foundation::editableAddress), which reads back as the same address when submitted or copied.
  static QString editAddress(const QString& address, const std::function<bool(char32_t)>& drawable = {});
  // The display address cut to `width` pixels so that it reads from its start: the host always shows,
  // and what does not fit after it ends in an ellipsis. A host too long for the field keeps its end,
  // where the site's own domain is. A page cannot push its real host out of view with a long path.
  static QString fitAddress(const QString& display, int width, const QFontMetrics& metrics);
  // The highlight after one Up (-1) or Down (+1) press with `rows` suggestion rows and the ask row after
  // them where `askRow`; -1 with no row at all.
  static int stepHighlight(int highlighted, int rows, bool askRow, int step);
  static QString hint(bool isPrivate, bool wide, int fieldWidth);
  static QString siteInformationTooltip(bool secure, bool isPrivate);
  // The open-tabs counter: the count below 100, "99+" from there, 0 for a negative count.
  static QString tabCountText(int count);
  static QString openTabsTooltip(int count);
};

}  // namespace varnel::browser
