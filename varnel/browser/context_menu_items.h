#pragma once

#include "varnel/browser/context_menu_type.h"

#include <QString>

#include <functional>
#include <optional>

namespace varnel::browser {

// What the browser lets the context menu do in the tab it was opened in. A command whose callback is
// empty is not offered.
struct ContextMenuActions {
  std::function<void(const QString& url)> onOpenLink;
  std::function<void(const QString& url)> onOpenInNewTab;
  std::function<void(const QString& url)> onOpenInBackgroundTab;
  std::function<void(const QString& url)> onOpenInPrivateTab;
  std::function<void(const QString& url, const std::optional<QString>& fileName)> onDownload;
  std::function<void(const QString& text, const std::optional<QString>& subject)> onShare;
  std::function<void(const QString& text)> onSearchWeb;
  std::function<void(const QString& text)> onAskAssistant;
  std::function<void(const QString& imageUrl)> onCopyImage;
  std::function<void()> onReload;
  std::function<void()> onBack;
  std::function<void()> onForward;
  std::function<void()> onBookmark;
  std::function<void()> onPageInfo;
};

// What was under the pointer, as the menu shows it.
struct ContextMenuTarget {
  ContextMenuType type = ContextMenuType::page;
  std::optional<QString> title;
  std::optional<QString> url;
  std::optional<QString> imageUrl;
  std::optional<QString> selectedText;
};

enum class ContextMenuIcon {
  open,
  newTab,
  privateTab,
  copy,
  download,
  share,
  search,
  assistant,
  reload,
  back,
  forward,
  bookmark,
  info
};

// One command of the menu: either a callback, which runs after the menu closed, or a text the menu
// copies itself, confirming with `copiedMessage`.
struct ContextMenuItem {
  ContextMenuIcon icon = ContextMenuIcon::open;
  QString label;
  std::function<void()> action;
  std::optional<QString> copyText;
  QString copiedMessage;
};

// Which commands the menu offers for a target, in order.
class ContextMenuItems {
 public:
  static QList<ContextMenuItem> build(const ContextMenuTarget& target, const ContextMenuActions& actions);
  // A download's suggested name: the last path segment that is not blank, decoded and kept as it is;
  // nothing when the address does not parse or has no such segment.
  static std::optional<QString> nameFromUrl(const QString& url);
};

}  // namespace varnel::browser
