/*
 * Supplies the default hand-offs, which answer a request with a message and do nothing else.
 * BrowserHandoffs::unavailable() gives the assistant, agent and pages objects their own copy of
 * one ShowMessage callback, and their methods pass it a sentence built by notAvailableYet(). For
 * internal pages the sentence starts with the name from internalPageName().
 */
#include "varnel/browser/page/browser_handoffs.h"

namespace varnel::browser {

// The feature opens the sentence, so it is passed capitalised: "Downloads" gives "Downloads is not
// available yet."
QString notAvailableYet(const QString& feature) { return feature + QStringLiteral(" is not available yet."); }

namespace {

class UnavailableAssistant final : public AssistantEntry {
 public:
  // `show` must hold a callable, since it is invoked unchecked and an empty std::function throws
  // std::bad_function_call.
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

class UnavailablePages final : public InternalPagesEntry {
 public:
  explicit UnavailablePages(ShowMessage show) : show_(std::move(show)) {}
  QCoro::Task<std::optional<QString>> navigateToPage(PageRequest request) override {
    show_(notAvailableYet(internalPageName(request.page)));
    // The same answer as a page closed without a text, so the browser has nothing to submit.
    co_return std::nullopt;
  }

 private:
  ShowMessage show_;
};

}  // namespace

QString internalPageName(InternalPage page) {
  // There is no default case, so compilers that check enum switches can point out a page added
  // without a name.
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
  // Reached only by a value without a case; its message would then lack a subject.
  return {};
}

BrowserHandoffs BrowserHandoffs::unavailable(ShowMessage show) {
  // The menu stays null here, so it must be set before anything calls through it.
  return {std::make_shared<UnavailableAssistant>(show), std::make_shared<UnavailableAgent>(show), nullptr,
          std::make_shared<UnavailablePages>(show)};
}

}  // namespace varnel::browser
