#include "varnel/browser/page/browser_handoffs.h"

namespace varnel::browser {

namespace {

QString notYet(const QString& feature) { return feature + QStringLiteral(" is not available yet."); }

class UnavailableAssistant final : public AssistantEntry {
 public:
  explicit UnavailableAssistant(ShowMessage show) : show_(std::move(show)) {}
  void openAi() override { show_(notYet(QStringLiteral("The assistant"))); }
  void openMobileAi() override { show_(notYet(QStringLiteral("The assistant"))); }
  void askAi(const QString&, const QString&) override { show_(notYet(QStringLiteral("The assistant"))); }

 private:
  ShowMessage show_;
};

class UnavailableAgent final : public AgentEntry {
 public:
  explicit UnavailableAgent(ShowMessage show) : show_(std::move(show)) {}
  void startBrowserAgent(const QString&, const QString&) override {
    show_(notYet(QStringLiteral("The browser agent")));
  }

 private:
  ShowMessage show_;
};

class UnavailableMenu final : public BrowserMenuEntry {
 public:
  explicit UnavailableMenu(ShowMessage show) : show_(std::move(show)) {}
  void openMenuSheet() override { show_(notYet(QStringLiteral("The browser menu"))); }
  void openTabSwitcher() override { show_(notYet(QStringLiteral("The tab switcher"))); }
  void openDeveloperTools() override { show_(notYet(QStringLiteral("Developer tools"))); }
  void showPrivacyPanel() override { show_(notYet(QStringLiteral("The privacy panel"))); }
  void bookmarkCurrent() override { show_(notYet(QStringLiteral("Bookmarking"))); }

 private:
  ShowMessage show_;
};

class UnavailablePages final : public InternalPagesEntry {
 public:
  explicit UnavailablePages(ShowMessage show) : show_(std::move(show)) {}
  QCoro::Task<std::optional<QString>> navigateToPage(InternalPage page) override {
    switch (page) {
      case InternalPage::history:
        show_(notYet(QStringLiteral("History")));
        break;
      case InternalPage::bookmarks:
        show_(notYet(QStringLiteral("Bookmarks")));
        break;
      case InternalPage::downloads:
        show_(notYet(QStringLiteral("Downloads")));
        break;
    }
    co_return std::nullopt;
  }

 private:
  ShowMessage show_;
};

}  // namespace

BrowserHandoffs BrowserHandoffs::unavailable(ShowMessage show) {
  return {std::make_shared<UnavailableAssistant>(show), std::make_shared<UnavailableAgent>(show),
          std::make_shared<UnavailableMenu>(show), std::make_shared<UnavailablePages>(show)};
}

}  // namespace varnel::browser
