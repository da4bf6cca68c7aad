/*
 * Receives what a web page posts, shows a context menu for what the page reports, and carries out
 * the chosen entry. onWebMessage queues a copy of the message for reading, and handlePageMessage
 * sends the content it is given either to the menu or to the saving of a file. The menu's actions
 * hold a guarded pointer to the browser, because it may be gone when one is chosen, and where they
 * need the tab they keep a copy or its id from when the menu was built. Asynchronous work is
 * handed to startPageTask with a label.
 */
#include "varnel/browser/page/varnel_browser.h"

#include "foundation/errors.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/image_check_script.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/widgets/context_menu_sheet.h"
#include "varnel/browser/widgets/page_info_sheet.h"
#include "varnel/services/search_measurement_service.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/theme_applier.h"
#include "varnel_platform/clipboard.h"
#include "webview_windows/page_message_reader.h"

#include <QDebug>
#include <QUrl>

#include <memory>
#include <utility>

namespace varnel::browser {

namespace {

// Puts the content in a bottom sheet over the caller's whole window and records it in the slot.
// The slot is a QPointer, so it turns null by itself once the closed sheet is deleted, and callers
// need not reset it.
QWidget* openSheet(QWidget* from, QWidget* content, QPointer<design::BottomSheet>& slot) {
  auto* sheet = new design::BottomSheet(from->window(), content);
  // The sheet hangs off the window, outside the themed page that opened it: it takes that page's look.
  design::adoptLook(sheet, from);
  sheet->fitContent();
  // The sheet is itself sending this signal, so its deletion waits for the event loop instead of
  // happening inside the call.
  QObject::connect(sheet, &design::SheetOverlay::closed, sheet, &QObject::deleteLater);
  slot = sheet;
  sheet->open();
  return sheet;
}

}  // namespace

void VarnelBrowser::onWebMessage(BrowserTab tab, const foundation::Json& message) {
  const bool isLong =
      PageMessage::readingLength(message) > webview_windows::PageMessageReader::kReadAtOnceLength;
  // The view lends its value only while it tells us: the worker reads a copy of its own.
  auto value = std::make_shared<const foundation::Json>(message);
  // The shared pointer keeps the copy alive until the reading has run, however late, and lets the
  // closure be copied without copying the JSON again.
  pageMessages_.add(
      [tab = std::move(tab), value] {
        return ReadPageMessage{tab, PageMessage::read(*value)};
      },
      isLong);
}

// Takes the content by value so that a file's bytes can be moved on into the saving task. Content
// of any other kind is ignored.
void VarnelBrowser::handlePageMessage(const BrowserTab& tab, PageMessage::Content content) {
  if (auto* report = std::get_if<ContextReport>(&content)) {
    // A report the gate refuses is dropped without a message. The gate gets the active tab as well
    // as the reporting one, and the time now.
    if (!contextGate_.admit(tab.tabId, tabs_->state().activeTabId, ContextInputGate::Clock::now())) return;
    showContextMenu(tab, *report);
  } else if (auto* file = std::get_if<PageFile>(&content)) {
    startPageTask(handleBlobDownload(std::move(*file), tab), "Saving a page's file");
  }
}

void VarnelBrowser::showContextMenu(const BrowserTab& tab, const ContextReport& report) {
  // The earlier sheet deletes itself when it has closed, so the slot can be taken over by the new
  // one straight away.
  if (contextSheet_) contextSheet_->dismiss();
  ContextMenuTarget target{report.type, report.title, report.url, report.imageUrl, report.selectedText};
  const QPointer<VarnelBrowser> self(this);
  // Looks up the sheet when called, not when made: the content needs this callback before the
  // sheet around it exists.
  auto close = [self] {
    if (self && self->contextSheet_) self->contextSheet_->dismiss();
  };
  auto copy = [self](const QString& text, const QString& message) {
    if (!self) return;
    self->container_.read(platform::clipboardProvider)->setText(text);
    self->replaceSnack(message);
  };
  // Made inside the page, so its fonts take the text scale in effect there; the sheet then adopts it.
  auto* content = new ContextMenuSheet(target, close, contextMenuActions(tab), copy, this);
  openSheet(this, content, contextSheet_)->setObjectName(QStringLiteral("context-menu-bottom-sheet"));
}

ContextMenuActions VarnelBrowser::contextMenuActions(const BrowserTab& tab) {
  const QPointer<VarnelBrowser> self(this);
  ContextMenuActions a;
  a.onOpenLink = [self, tab](const QString& url) {
    if (self) self->openLinkHere(tab, url);
  };
  a.onOpenInNewTab = [self, tab](const QString& url) {
    if (self) startPageTask(self->openInNewTab(url, tab), "Opening a link in a new tab");
  };
  a.onOpenInBackgroundTab = [self, tab](const QString& url) {
    if (self) startPageTask(self->openInNewTab(url, tab, true), "Opening a link in the background");
  };
  // The third argument of openInNewTab asks for a background tab and the fourth for a private one,
  // so false has to be spelled out here to reach the fourth.
  a.onOpenInPrivateTab = [self, tab](const QString& url) {
    if (self) startPageTask(self->openInNewTab(url, tab, false, true), "Opening a link in a private tab");
  };
  a.onDownload = [self, tab](const QString& url, const std::optional<QString>& name) {
    if (self) startPageTask(self->handleDownloadRequest(tab, url, name), "Downloading a link");
  };
  a.onShare = [self](const QString& text, const std::optional<QString>& subject) {
    if (self) self->share(text, subject);
  };
  a.onSearchWeb = [self, tab](const QString& text) {
    if (self) self->searchWeb(tab, text);
  };
  a.onAskAssistant = [self, tab](const QString& text) {
    if (!self) return;
    self->handoffs_.assistant->openAi();
    self->handoffs_.assistant->askAboutSelection(QStringLiteral("Explain the selected text."), text,
                                                 tab.tabId);
  };
  a.onCopyImage = [self, id = tab.tabId](const QString& url) {
    if (self) startPageTask(self->copyImage(id, url), "Copying an image address");
  };
  a.onReload = [self, id = tab.tabId] {
    if (self) self->withController(id, [](webview_windows::WebviewController& c) { return c.reload(); });
  };
  a.onBack = [self, tab] {
    if (self) startPageTask(self->goBack(tab), "Going back");
  };
  a.onForward = [self, id = tab.tabId] {
    if (self) self->withController(id, [](webview_windows::WebviewController& c) { return c.goForward(); });
  };
  // Passes no tab, so unlike its neighbours this entry is not tied to the one the menu was opened
  // on.
  a.onBookmark = [self] {
    if (self) self->handoffs_.menu->bookmarkCurrent();
  };
  a.onPageInfo = [self, tab] {
    if (self) self->showPageInfo(tab);
  };
  return a;
}

void VarnelBrowser::openLinkHere(const BrowserTab& tab, const QString& url) {
  if (!NavigationPolicy::webUri(url)) {
    showSnack(kOnlyWebLinks);
    return;
  }
  // The coroutine lambda takes parameters and captures nothing: parameters are kept in the
  // coroutine's frame, while captures would die with the temporary lambda at the first suspension.
  startPageTask(
      [](QPointer<VarnelBrowser> self, BrowserTab tab, QString url) -> QCoro::Task<> {
        try {
          // Needs no check of self, because a QCoro task runs at once up to its first suspension.
          // After the wait the browser may be gone, hence the check in the handler.
          co_await self->navigateTo(tab, url);
        } catch (const foundation::UserError& error) {
          if (self) self->showSnack(error.message());
        }
      }(this, tab, url),
      "Opening a link");
}

// The ticket is prepared before anything navigates and is recorded later: at once for the engine
// with its own page, otherwise after the navigation has ended.
void VarnelBrowser::searchWeb(const BrowserTab& tab, const QString& text) {
  const SearchEngine& engine = SearchEngineRegistry::resolve(searchEngine_->state());
  auto ticket = measurement_->prepareSearch(tab.tabId, engine.id, tab.isPrivate, text);
  // The Olvek engine answers on a page of its own: an AI answer over the results, with follow-ups.
  if (engine.id == u"olvek") {
    openOlvekSearch(text);
    startPageTask(measurement_->recordSearch(std::move(ticket)), "Counting a search");
    return;
  }
  // Fully encoded, since the default form of toString would turn escapes such as %20 back into
  // plain characters.
  const QString url = engine.buildSearchUri(text).toString(QUrl::FullyEncoded);
  startPageTask(
      [](QPointer<VarnelBrowser> self, std::shared_ptr<services::SearchMeasurementService> measurement,
         std::optional<services::SearchMeasurementDispatch> ticket,
         QCoro::Task<> navigation) -> QCoro::Task<> {
        // The navigation was already started when it was passed in. If it throws, the line below
        // is not reached and the search is not recorded.
        co_await std::move(navigation);
        if (self) co_await measurement->recordSearch(std::move(ticket));
      }(this, measurement_, std::move(ticket),
                                   navigateTo(tab, url, text, text + QStringLiteral(" — ") + engine.name)),
      "Searching the web");
}

void VarnelBrowser::share(const QString&, const std::optional<QString>&) {
  showSnack(QStringLiteral("Sharing is not available on this platform."));
}

// Copies the image's address, not its pixels, and only after a script run in the page answers
// "loaded". The arguments are taken by value because they must last across the wait.
QCoro::Task<void> VarnelBrowser::copyImage(QString tabId, QString url) {
  const QPointer<VarnelBrowser> self(this);
  const std::optional<QUrl> web = NavigationPolicy::webUri(url);
  const auto controller = controllers_.value(tabId);
  if (!web || !controller) {
    showSnack(QStringLiteral("Could not copy this image."));
    co_return;
  }
  // Stays empty if the script throws or answers with something other than a string, which leads to
  // the last message below.
  QString outcome;
  try {
    const nlohmann::ordered_json answer = co_await controller->executeScript(ImageCheckScript::forUrl(url));
    outcome = answer.is_string() ? QString::fromStdString(answer.get<std::string>()) : QString();
  } catch (const std::exception& error) {
    qDebug().noquote() << "Image check failed:" << error.what();
  }
  // The browser may have been destroyed during the wait, so no member may be touched before this
  // check.
  if (!self) co_return;
  if (outcome == u"loaded") {
    container_.read(platform::clipboardProvider)->setText(url);
    showSnack(QStringLiteral("Image address copied."));
  } else if (outcome == u"failed") {
    showSnack(QStringLiteral("Could not fetch this image."));
  } else {
    showSnack(QStringLiteral("Could not copy this image."));
  }
}

void VarnelBrowser::showPageInfo(const BrowserTab& tab) {
  openSheet(this, new PageInfoSheet(PageInfoSheet::rowsFor(tab.title, tab.url, tab.isPrivate)),
            pageInfoSheet_)
      ->setObjectName(QStringLiteral("page-info-bottom-sheet"));
}

// Empties the queue first, so the new text does not wait behind older messages.
void VarnelBrowser::replaceSnack(const QString& text) {
  messages_->queue().clear();
  messages_->queue().show(text);
}

// Runs a command on the tab's controller as it is now. A tab that no longer has one is passed over
// silently.
void VarnelBrowser::withController(
    const QString& tabId, const std::function<QCoro::Task<>(webview_windows::WebviewController&)>& action) {
  const auto controller = controllers_.value(tabId);
  if (!controller) return;
  startPageTask(
      [](std::shared_ptr<webview_windows::WebviewController> keep, QCoro::Task<> command) -> QCoro::Task<> {
        // The keep parameter holds the controller until the command ends, even if the tab drops it
        // meanwhile; the command itself was given only a reference.
        co_await std::move(command);
        (void)keep;
      }(controller, action(*controller)),
      "A tab command");
}

}  // namespace varnel::browser
