/*
 * Turns a target and a set of callbacks into the ordered commands of a context menu. build picks
 * one helper by the target's type, and that helper appends to an ItemList what the callbacks and
 * addresses present allow. Copy commands need no callback, as they carry their text. Items hold
 * their callbacks, addresses and texts by value, so they stay usable once the target and actions
 * passed in are gone. The list can come back empty, for instance for a link target without url.
 */
#include "varnel/browser/context_menu_items.h"

#include "foundation/url.h"

#include <QUrl>

namespace varnel::browser {

namespace {

// Builds the list in the order commands are added.
class ItemList {
 public:
  void add(ContextMenuIcon icon, const char* label, std::function<void()> action) {
    ContextMenuItem item;
    item.icon = icon;
    item.label = QString::fromUtf8(label);
    item.action = std::move(action);
    items_.append(std::move(item));
  }
  // Leaves action empty, just as add leaves copyText unset, so an item carries one or the other.
  void copy(const char* label, const QString& text, const char* message) {
    ContextMenuItem item;
    item.icon = ContextMenuIcon::copy;
    item.label = QString::fromUtf8(label);
    item.copyText = text;
    item.copiedMessage = QString::fromUtf8(message);
    items_.append(std::move(item));
  }
  // Moves the items out, so it belongs at the end of a list's use.
  QList<ContextMenuItem> take() { return std::move(items_); }

 private:
  QList<ContextMenuItem> items_;
};

void addLinkItems(ItemList& list, const ContextMenuTarget& target, const ContextMenuActions& a) {
  if (!target.url) return;
  const QString url = *target.url;
  // The lambda copies the whole of a, although a is a reference here: the command runs after the
  // menu closed, when the caller's actions may no longer exist.
  if (a.onOpenLink) list.add(ContextMenuIcon::open, "Open link", [a, url] { a.onOpenLink(url); });
  if (a.onOpenInNewTab)
    list.add(ContextMenuIcon::newTab, "Open in new tab", [a, url] { a.onOpenInNewTab(url); });
  if (a.onOpenInBackgroundTab) {
    list.add(ContextMenuIcon::newTab, "Open in background tab", [a, url] { a.onOpenInBackgroundTab(url); });
  }
  if (a.onOpenInPrivateTab) {
    list.add(ContextMenuIcon::privateTab, "Open in new private tab", [a, url] { a.onOpenInPrivateTab(url); });
  }
  list.copy("Copy link", url, "Link copied");
  if (a.onDownload) {
    // The file name is worked out when the command runs, not while the menu is built.
    list.add(ContextMenuIcon::download, "Download link",
             [a, url] { a.onDownload(url, ContextMenuItems::nameFromUrl(url)); });
  }
  if (a.onShare)
    list.add(ContextMenuIcon::share, "Share link", [a, url, title = target.title] { a.onShare(url, title); });
}

void addImageItems(ItemList& list, const ContextMenuTarget& target, const ContextMenuActions& a) {
  // A target can carry both addresses; the image's own comes first, and url serves only when
  // imageUrl is unset.
  const std::optional<QString> found = target.imageUrl ? target.imageUrl : target.url;
  if (!found) return;
  const QString url = *found;
  if (a.onOpenInNewTab)
    list.add(ContextMenuIcon::newTab, "Open image in new tab", [a, url] { a.onOpenInNewTab(url); });
  if (a.onDownload) {
    list.add(ContextMenuIcon::download, "Download image",
             [a, url] { a.onDownload(url, ContextMenuItems::nameFromUrl(url)); });
  }
  if (a.onCopyImage) list.add(ContextMenuIcon::copy, "Copy image", [a, url] { a.onCopyImage(url); });
  list.copy("Copy image address", url, "Image address copied");
  if (a.onShare) list.add(ContextMenuIcon::share, "Share image", [a, url] { a.onShare(url, std::nullopt); });
}

void addTextItems(ItemList& list, const ContextMenuTarget& target, const ContextMenuActions& a) {
  // Trimming only decides whether there is something to offer: a selection of nothing but spaces
  // gives no items, while other text is copied, searched and shared with its outer spaces intact.
  if (!target.selectedText || target.selectedText->trimmed().isEmpty()) return;
  const QString text = *target.selectedText;
  list.copy("Copy", text, "Copied to clipboard");
  if (a.onSearchWeb)
    list.add(ContextMenuIcon::search, "Search the web for this", [a, text] { a.onSearchWeb(text); });
  if (a.onAskAssistant)
    list.add(ContextMenuIcon::assistant, "Ask Olvek", [a, text] { a.onAskAssistant(text); });
  if (a.onShare) list.add(ContextMenuIcon::share, "Share", [a, text] { a.onShare(text, std::nullopt); });
}

void addVideoItems(ItemList& list, const ContextMenuTarget& target, const ContextMenuActions& a) {
  // The reverse of addImageItems: url comes first here and imageUrl is the fallback.
  const std::optional<QString> found = target.url ? target.url : target.imageUrl;
  if (!found) return;
  const QString url = *found;
  if (a.onOpenInNewTab)
    list.add(ContextMenuIcon::newTab, "Open video in new tab", [a, url] { a.onOpenInNewTab(url); });
  if (a.onDownload) {
    list.add(ContextMenuIcon::download, "Download video",
             [a, url] { a.onDownload(url, ContextMenuItems::nameFromUrl(url)); });
  }
  list.copy("Copy video address", url, "Video address copied");
  if (a.onShare) list.add(ContextMenuIcon::share, "Share video", [a, url] { a.onShare(url, std::nullopt); });
}

void addPageItems(ItemList& list, const ContextMenuTarget& target, const ContextMenuActions& a) {
  // The callbacks without parameters go in as they are and need no address, so a page target
  // without url still offers them; only sharing and copying depend on url.
  if (a.onReload) list.add(ContextMenuIcon::reload, "Reload", a.onReload);
  if (a.onBack) list.add(ContextMenuIcon::back, "Back", a.onBack);
  if (a.onForward) list.add(ContextMenuIcon::forward, "Forward", a.onForward);
  if (a.onBookmark) list.add(ContextMenuIcon::bookmark, "Bookmark this page", a.onBookmark);
  if (a.onShare && target.url) {
    list.add(ContextMenuIcon::share, "Share page link",
             [a, url = *target.url, title = target.title] { a.onShare(url, title); });
  }
  if (target.url) list.copy("Copy page address", *target.url, "Page address copied");
  if (a.onPageInfo) list.add(ContextMenuIcon::info, "Page info", a.onPageInfo);
}

}  // namespace

QList<ContextMenuItem> ContextMenuItems::build(const ContextMenuTarget& target,
                                               const ContextMenuActions& actions) {
  ItemList list;
  // There is no default label, so compilers can warn when a new ContextMenuType has no case here.
  switch (target.type) {
    case ContextMenuType::link:
      addLinkItems(list, target, actions);
      break;
    case ContextMenuType::image:
      addImageItems(list, target, actions);
      break;
    case ContextMenuType::text:
      addTextItems(list, target, actions);
      break;
    case ContextMenuType::video:
      addVideoItems(list, target, actions);
      break;
    case ContextMenuType::page:
      addPageItems(list, target, actions);
      break;
  }
  return list.take();
}

std::optional<QString> ContextMenuItems::nameFromUrl(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  if (!parsed) return std::nullopt;
  const QStringList segments = parsed->path(QUrl::FullyEncoded).split(QLatin1Char('/'));
  // Walks from the end: the path /files/My%20Photo.png/ splits into an empty piece, "files",
  // "My%20Photo.png" and another empty piece, so the last is skipped and "My Photo.png" is
  // returned. The blank test follows decoding, so a segment of just %20 is skipped too.
  for (auto it = segments.crbegin(); it != segments.crend(); ++it) {
    const QString segment = foundation::decodeUriComponent(*it);
    if (!segment.trimmed().isEmpty()) return segment;
  }
  return std::nullopt;
}

}  // namespace varnel::browser
