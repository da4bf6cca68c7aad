#include "varnel/browser/page/browser_handoffs.h"

namespace varnel::browser {

QString notAvailableYet(const QString& feature) { return feature + QStringLiteral(" is not available yet."); }

namespace {

class UnavailableAssistant final : public AssistantEntry {
 public:
  explicit UnavailableAssistant(ShowMessage show) : show_(std::move(show)) {}
  void openAi() override { show_(notAvailableYet(QStringLiteral("The assistant"))); }
  void openMobileAi() override { show_(notAvailableYet(QStringLiteral("The assistant"))); }
  void askAi(const QString&, const QString&) override {
    show_(notAvailableYet(QStringLiteral("The assistant")));
  }
  void askAboutSelection(const QString&, const QString&, const QString&) override {
    show_(notAvailableYet(QStringLiteral("The assistant")));
  }
  void openAiDraft(const QString&) override { show_(notAvailableYet(QStringLiteral("The assistant"))); }

 private:
  ShowMessage show_;
};

class UnavailableAgent final : public AgentEntry {
 public:
  explicit UnavailableAgent(ShowMessage show) : show_(std::move(show)) {}
  void startBrowserAgent(const QString&, const QString&) override {
    show_(notAvailableYet(QStringLiteral("The browser agent")));
  }

 private:
  ShowMessage show_;
};

class UnavailableMenu final : public BrowserMenuEntry {
 public:
  UnavailableMenu(ShowMessage show, std::function<void()> toggleDeveloperTools,
                  std::function<void()> privacyPanel)
      : show_(std::move(show)),
        toggleDeveloperTools_(std::move(toggleDeveloperTools)),
        privacyPanel_(std::move(privacyPanel)) {}
  void openMenuSheet() override { show_(notAvailableYet(QStringLiteral("The browser menu"))); }
  void openTabSwitcher() override { show_(notAvailableYet(QStringLiteral("The tab switcher"))); }
  void openDeveloperTools() override { toggleDeveloperTools_(); }
  void showPrivacyPanel() override {
    if (privacyPanel_) {
      privacyPanel_();
    } else {
      show_(notAvailableYet(QStringLiteral("The privacy panel")));
    }
  }
  void bookmarkCurrent() override { show_(notAvailableYet(QStringLiteral("Bookmarking"))); }

 private:
  ShowMessage show_;
  std::function<void()> toggleDeveloperTools_;
  std::function<void()> privacyPanel_;
};

class UnavailablePages final : public InternalPagesEntry {
 public:
  explicit UnavailablePages(ShowMessage show) : show_(std::move(show)) {}
  QCoro::Task<std::optional<QString>> navigateToPage(PageRequest request) override {
    show_(notAvailableYet(internalPageName(request.page)));
    co_return std::nullopt;
  }

 private:
  ShowMessage show_;
};

}  // namespace

QString internalPageName(InternalPage page) {
  switch (page) {
    case InternalPage::history:
      return QStringLiteral("History");
    case InternalPage::bookmarks:
      return QStringLiteral("Bookmarks");
    case InternalPage::downloads:
      return QStringLiteral("Downloads");
    case InternalPage::readingList:
      return QStringLiteral("The reading list");
    case InternalPage::profiles:
      return QStringLiteral("Profiles");
    case InternalPage::account:
      return QStringLiteral("The account page");
    case InternalPage::help:
      return QStringLiteral("Help");
    case InternalPage::privacyCenter:
      return QStringLiteral("The privacy center");
    case InternalPage::settings:
      return QStringLiteral("Settings");
    case InternalPage::extensions:
      return QStringLiteral("Extensions");
    case InternalPage::passwordVault:
      return QStringLiteral("The password vault");
    case InternalPage::scheduledResearch:
      return QStringLiteral("Scheduled research");
    case InternalPage::privacyPolicy:
      return QStringLiteral("The privacy policy");
    case InternalPage::termsOfService:
      return QStringLiteral("The terms of service");
    case InternalPage::familySettings:
      return QStringLiteral("Family browsing");
  }
  return {};
}

BrowserHandoffs BrowserHandoffs::unavailable(ShowMessage show, std::function<void()> toggleDeveloperTools,
                                             std::function<void()> privacyPanel) {
  return {std::make_shared<UnavailableAssistant>(show), std::make_shared<UnavailableAgent>(show),
          std::make_shared<UnavailableMenu>(show, std::move(toggleDeveloperTools), std::move(privacyPanel)),
          std::make_shared<UnavailablePages>(show)};
}

}  // namespace varnel::browser
