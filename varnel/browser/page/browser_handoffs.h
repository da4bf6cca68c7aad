#pragma once

#include "varnel/security/site_permission_grant.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::browser {

// The browser page hands some actions to parts of the app that live outside it: the assistant, the
// browsing agent, the browser menu and the tab switcher, the developer tools and the library pages.
// Each hand-off is one small interface; the default of each tells the user the feature is not there
// yet, and the part that brings the feature replaces the default whole.

using ShowMessage = std::function<void(const QString& text)>;

// "<feature> is not available yet.": what a hand-off says until the part that brings it is there.
QString notAvailableYet(const QString& feature);

class AssistantEntry {
 public:
  virtual ~AssistantEntry() = default;
  // Opens the assistant where the window has room for it (panel or sheet).
  virtual void openAi() = 0;
  // The assistant sheet of narrow windows.
  virtual void openMobileAi() = 0;
  // Asks the assistant about `text` for the conversation of `tabId`.
  virtual void askAi(const QString& text, const QString& tabId) = 0;
  // Asks `question` about text the user selected in the page, which goes along as the selection (under
  // its own privacy switch), with no browser actions allowed.
  virtual void askAboutSelection(const QString& question, const QString& selectedText,
                                 const QString& tabId) = 0;
  // Places `text` in the assistant's composer as a draft for the user to review, and opens the
  // assistant. Nothing is sent.
  virtual void openAiDraft(const QString& text) = 0;
};

class AgentEntry {
 public:
  virtual ~AgentEntry() = default;
  virtual void startBrowserAgent(const QString& prompt, const QString& tabId) = 0;
};

class BrowserMenuEntry {
 public:
  virtual ~BrowserMenuEntry() = default;
  virtual void openMenuSheet() = 0;
  virtual void openTabSwitcher() = 0;
  virtual void openDeveloperTools() = 0;
  virtual void showPrivacyPanel() = 0;
  virtual void bookmarkCurrent() = 0;
};

// The app's own full pages, pushed over the browser. A page may close with a text (an address or a
// query) that the browser then submits.
enum class InternalPage {
  history,
  bookmarks,
  downloads,
  readingList,
  profiles,
  account,
  help,
  privacyCenter,
  settings,
  extensions,
  passwordVault,
  scheduledResearch,
  privacyPolicy,
  termsOfService,
  familySettings,
};

// The page's name as a message starts it: "History", "Password vault".
QString internalPageName(InternalPage page);

// What the settings page may do to the regular web profile: only the browser page knows its live
// views, so it hands these over when settings opens. `hasRegularEngine` is read once, at that moment.
struct SiteDataCommands {
  std::function<QCoro::Task<void>(bool cache, bool cookies)> clearRegularEngineData;
  std::function<QCoro::Task<void>(security::SitePermissionGrant grant)> revokeSitePermission;
  bool hasRegularEngine = false;
};

struct PageRequest {
  PageRequest(InternalPage page) : page(page) {}  // NOLINT(google-explicit-constructor)
  PageRequest(InternalPage page, SiteDataCommands siteData) : page(page), siteData(std::move(siteData)) {}

  InternalPage page;
  // Settings only.
  std::optional<SiteDataCommands> siteData;
};

class InternalPagesEntry {
 public:
  virtual ~InternalPagesEntry() = default;
  virtual QCoro::Task<std::optional<QString>> navigateToPage(PageRequest request) = 0;
};

struct BrowserHandoffs {
  std::shared_ptr<AssistantEntry> assistant;
  std::shared_ptr<AgentEntry> agent;
  std::shared_ptr<BrowserMenuEntry> menu;
  std::shared_ptr<InternalPagesEntry> pages;

  // Every hand-off answering with "<Feature> is not available yet." through `show`, but the menu: the
  // browser page brings its own.
  static BrowserHandoffs unavailable(ShowMessage show);
};

}  // namespace varnel::browser
