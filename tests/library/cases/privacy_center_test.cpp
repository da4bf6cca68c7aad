#include "event_wait.h"
#include "fake_backend.h"
#include "fake_local_form_host.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "library_page_fixture.h"
#include "varnel/app/history_notifier.h"
#include "varnel/app/privacy_cleaning.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/form_assistant/local_form_assistant.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/pages/privacy_center_content.h"
#include "varnel/pages/privacy_center_rules.h"
#include "varnel/security/agent_audit_store.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/favicon_cache.h"
#include "varnel/services/secure_automation_private_storage.h"
#include "varnel/storage/local_store.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using foundation::Json;
using varnel::pages::PrivacyCenterContent;
using varnel::pages::PrivacyCenterRules;

TEST(PrivacyCenterRulesTest, RegionTitlesAndTexts) {
  const QString generic = PrivacyCenterRules::rightsText(QStringLiteral("Other"));
  EXPECT_EQ(PrivacyCenterRules::rightsText(QString()), generic);
  EXPECT_EQ(PrivacyCenterRules::rightsTitle(QString()),
            QStringLiteral("Privacy rights depend on applicable law"));
  EXPECT_EQ(PrivacyCenterRules::rightsTitle(QStringLiteral("Other")),
            QStringLiteral("Privacy rights for Other"));
  EXPECT_EQ(PrivacyCenterRules::rightsText(QStringLiteral("United Kingdom")),
            PrivacyCenterRules::rightsText(QStringLiteral("EU/EEA")));
  for (const char* region : {"India", "EU/EEA", "California, US"}) {
    EXPECT_NE(PrivacyCenterRules::rightsText(QString::fromUtf8(region)), generic) << region;
  }
}

TEST(PrivacyCenterRulesTest, RecordsListTheNewestTwentyWithTheirOutcome) {
  QList<Json> records;
  for (int i = 0; i < 25; ++i) {
    records.append(Json{{"at", std::to_string(i)},
                        {"tool", "click"},
                        {"decision", "allow"},
                        {"category", "page"},
                        {"success", i % 3 == 0   ? Json(true)
                                    : i % 3 == 1 ? Json(false)
                                                 : Json()}});
  }
  const QList<Json> newest = PrivacyCenterRules::newestRecords(records);
  ASSERT_EQ(newest.size(), 20);
  EXPECT_EQ(PrivacyCenterRules::recordTitle(newest[0]), QStringLiteral("click • allow • page"));
  EXPECT_EQ(PrivacyCenterRules::recordSubtitle(newest[0]), QStringLiteral("24 • Completed"));
  EXPECT_EQ(PrivacyCenterRules::recordSubtitle(newest[1]), QStringLiteral("23 • Started"));
  EXPECT_EQ(PrivacyCenterRules::recordSubtitle(newest[2]), QStringLiteral("22 • Denied or failed"));
  EXPECT_EQ(PrivacyCenterRules::recordSubtitle(newest[19]), QStringLiteral("5 • Started"));
}

QCoro::Task<std::optional<varnel::app::BrowsingDataSelection>> answerWith(
    std::optional<varnel::app::BrowsingDataSelection> choice) {
  co_return choice;
}

class PrivacyCenterTest : public test::LibraryPageTest {
 protected:
  PrivacyCenterTest() {
    container_.overrideWith(varnel::app::secureStorageProvider, [secure = secure_](foundation::Ref&) {
      return std::static_pointer_cast<foundation::SecureStorage>(secure);
    });
  }

  PrivacyCenterContent* open(varnel::pages::PrivacyCenterArguments arguments = {},
                             varnel::pages::PrivacyCenterLinks links = {}) {
    auto* content = new PrivacyCenterContent(container_, std::move(arguments), std::move(links));
    push(content);
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->isLoaded(); }, test::kEventWaitMs));
    return content;
  }
  varnel::PrivacySettings settings() {
    return container_.read(varnel::app::privacySettingsProvider)->state();
  }
  std::shared_ptr<varnel::security::AgentAuditStore> audit() {
    return container_.read(varnel::security::agentAuditStoreProvider);
  }
  static bool idle(PrivacyCenterContent* content) {
    return QTest::qWaitFor([&] { return !content->isBusy(); }, test::kEventWaitMs);
  }

  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
};

TEST_F(PrivacyCenterTest, ASharingSwitchAsksBeforeTurningOnAndCancelLeavesItOff) {
  PrivacyCenterContent* content = open();
  content->setSwitch(QStringLiteral("Page text and URL"), true);
  QMessageBox* box = question(QStringLiteral("privacy-sharing-dialog"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("Allow optional sharing?"));
  answer(box, false);
  ASSERT_TRUE(idle(content));
  EXPECT_FALSE(settings().sharePageContext);

  content->setSwitch(QStringLiteral("Page text and URL"), true);
  answer(question(QStringLiteral("privacy-sharing-dialog")), true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings().sharePageContext; }, test::kEventWaitMs));
  ASSERT_TRUE(idle(content));

  // Turning it off never asks.
  content->setSwitch(QStringLiteral("Page text and URL"), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settings().sharePageContext; }, test::kEventWaitMs));
}

TEST_F(PrivacyCenterTest, RetentionOffDeletesTheRecordsAndClearIsDisabledWithoutRecords) {
  test::runTask(
      audit()->record(QStringLiteral("click"), QStringLiteral("allow"), QStringLiteral("page"), false, true));
  test::runTask(
      audit()->record(QStringLiteral("type"), QStringLiteral("deny"), QStringLiteral("form"), true, false));
  PrivacyCenterContent* content = open();
  EXPECT_EQ(content->recordCount(), 2);
  EXPECT_TRUE(content->findChildren<QWidget*>(QStringLiteral("privacy-safety-record")).isEmpty());
  QTest::mouseClick(content->findChild<QWidget*>(QStringLiteral("privacy-view-records")), Qt::LeftButton);
  EXPECT_EQ(content->findChildren<QWidget*>(QStringLiteral("privacy-safety-record")).size(), 2);
  content->setRetention(0);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return content->recordCount() == 0 && !content->isBusy(); }, test::kEventWaitMs));
  EXPECT_EQ(content->retentionDays(), 0);
  EXPECT_TRUE(test::runTask(audit()->events()).isEmpty());
  QTest::qWait(10);
  EXPECT_EQ(content->findChild<QComboBox*>(QStringLiteral("privacy-retention"))->currentText(),
            QStringLiteral("Off — delete existing records"));
}

TEST_F(PrivacyCenterTest, ExportThroughTheSaveDialogWritesTheGoldenRecords) {
  const QString path = this->path(QStringLiteral("export.json"));
  chooser_->setAnswer(path);
  test::runTask(
      app_.store->saveBookmarks({{QStringLiteral("1"), QStringLiteral("https://a.example/x?password=p#f"),
                                  QStringLiteral("A"), std::nullopt, foundation::Time::now()}}));
  PrivacyCenterContent* content = open();
  content->exportData();
  answer(question(QStringLiteral("export-browser-data-dialog")), true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownMessage(content) == PrivacyCenterContent::kExported; },
                              test::kEventWaitMs));
  ASSERT_EQ(chooser_->requests().size(), 1);
  EXPECT_EQ(chooser_->requests()[0].title, QStringLiteral("Export regular browser data"));
  EXPECT_EQ(chooser_->requests()[0].suggestedName, QStringLiteral("varnel-browser-data.json"));
  EXPECT_EQ(chooser_->requests()[0].extensions, QStringList{"json"});
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Json exported = Json::parse(file.readAll().toStdString());
  EXPECT_EQ(exported["bookmarks"], Json::parse(R"([{"url":"https://a.example/x","title":"A"}])"));
  EXPECT_EQ(exported["format"], "varnel-browser-data");
}

TEST_F(PrivacyCenterTest, ACancelledExportWritesNothing) {
  PrivacyCenterContent* content = open();
  content->exportData();
  answer(question(QStringLiteral("export-browser-data-dialog")), false);
  ASSERT_TRUE(idle(content));
  EXPECT_TRUE(chooser_->requests().isEmpty());
  EXPECT_TRUE(shownMessage(content).isEmpty());
}

TEST_F(PrivacyCenterTest, BackendProvidersListTheirStateOnlyWhileTheBackendIsOn) {
  test::FakeBackend backend;
  test::runTask(app_.store->setBackendUrl(backend.origin()));
  PrivacyCenterContent* content = open();
  auto* row = content->findChild<QWidget*>(QStringLiteral("privacy-backend-providers"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->cursor().shape(), Qt::ArrowCursor);

  varnel::PrivacySettingsChanges on;
  on.backendEnabled = true;
  test::runTask(container_.read(varnel::app::privacySettingsProvider)->update(on));
  content->checkBackendProviders();
  QDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        dialog = content->findChild<QDialog*>(QStringLiteral("backend-providers-dialog"));
        return dialog != nullptr;
      },
      test::kEventWaitMs));
  QStringList texts;
  for (QLabel* label : dialog->findChildren<QLabel*>()) texts.append(label->text());
  EXPECT_TRUE(texts.contains(QStringLiteral("openai")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Configured")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Not configured")));
}

TEST_F(PrivacyCenterTest, ClearingTheChosenDataTellsItIsDoneAndACancelChangesNothing) {
  test::runTask(app_.store->addHistory({QStringLiteral("1"), QStringLiteral("https://a.example/"),
                                        QStringLiteral("A"), foundation::Time::now()}));
  std::optional<varnel::app::BrowsingDataSelection> choice;
  varnel::pages::PrivacyCenterLinks links;
  links.chooseDataToClear = [&choice](QWidget*, bool, bool, std::optional<QString>)
      -> QCoro::Task<std::optional<varnel::app::BrowsingDataSelection>> { return answerWith(choice); };
  PrivacyCenterContent* content = open({}, links);
  content->clearBrowsingData();
  ASSERT_TRUE(idle(content));
  EXPECT_EQ(test::runTask(app_.store->loadHistory()).size(), 1);
  EXPECT_TRUE(shownMessage(content).isEmpty());

  choice = varnel::app::BrowsingDataSelection{};
  choice->browsingHistory = true;
  content->clearBrowsingData();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownMessage(content).isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(shownMessage(content), QStringLiteral("Selected data cleared. Downloaded files remain on disk."));
  EXPECT_TRUE(test::runTask(app_.store->loadHistory()).isEmpty());
}

TEST_F(PrivacyCenterTest, CleaningWithoutTheEngineReportsCookiesAndCacheAndClearsTheRest) {
  test::runTask(app_.store->addHistory({QStringLiteral("1"), QStringLiteral("https://a.example/"),
                                        QStringLiteral("A"), foundation::Time::now()}));
  test::runTask(app_.store->addRecentSearch(QStringLiteral("weather")));
  varnel::app::PrivacyCleaningParts parts;
  parts.store = app_.store;
  parts.history = container_.read(varnel::app::historyProvider);
  parts.downloads = container_.read(varnel::services::downloadProvider);
  parts.tabAi = container_.read(varnel::app::tabAiProvider);
  parts.tabs = app_.tabs;
  parts.audit = audit();
  parts.favicons = container_.read(varnel::services::faviconCacheProvider);
  const varnel::app::PrivacyDataCleaner cleaner(varnel::app::privacyCleaningOperations(parts));
  varnel::app::BrowsingDataSelection chosen;
  chosen.browsingHistory = true;
  chosen.recentSearches = true;
  chosen.cookies = true;
  chosen.cachedFiles = true;
  const varnel::app::PrivacyClearResult result = test::runTask(cleaner.clear(chosen));
  EXPECT_EQ(result.failed, (QStringList{"Website cookies", "Cached files"}));
  EXPECT_EQ(
      PrivacyCenterRules::clearedMessage(result),
      QStringLiteral("Could not clear: Website cookies, Cached files. Other selected operations completed."));
  EXPECT_TRUE(test::runTask(app_.store->loadHistory()).isEmpty());
  EXPECT_TRUE(test::runTask(app_.store->loadRecentSearches()).isEmpty());
}

// The keyring as the automation store keeps it: its one private document.
QString keyringText(const foundation::MemorySecureStorage& keyring) {
  return keyring.entries().value(QString::fromLatin1(varnel::services::SecureAutomationPrivateStorage::kKey));
}

// What each saved-details row shows: "title | subtitle" for every profile and draft row.
QStringList savedRows(PrivacyCenterContent* content) {
  QStringList rows;
  for (const char* key : {"privacy-saved-profile", "privacy-saved-draft"}) {
    for (QWidget* row : content->findChildren<QWidget*>(QString::fromLatin1(key))) {
      if (!row->isVisible()) continue;
      QStringList texts;
      for (QLabel* label : row->findChildren<QLabel*>()) texts.append(label->text());
      rows.append(texts.join(QStringLiteral(" | ")));
    }
  }
  return rows;
}

QAbstractButton* deleteButtonOf(PrivacyCenterContent* content, const char* key) {
  QWidget* row = content->findChild<QWidget*>(QString::fromLatin1(key));
  return row ? row->findChild<QAbstractButton*>() : nullptr;
}

TEST_F(PrivacyCenterTest, DetailsSavedAfterTheFormReviewAreListedAndDeletedFromTheKeyring) {
  // A draft kept with an address that no longer parses, beside what the form review will save.
  test::runTask(secure_->write(
      QString::fromLatin1(varnel::services::SecureAutomationPrivateStorage::kKey),
      QStringLiteral(
          R"({"version":1,"profiles":[],"drafts":[{"id":"d1","name":"Job form","url":"http://[broken",)"
          R"("updatedAt":"2024-01-01T00:00:00.000Z","fields":[{"name":"city","value":"Pune"}]}]})")));
  const auto tabs = container_.read(varnel::browser::tabManagerProvider);
  varnel::browser::NewTab formPage;
  formPage.url = QStringLiteral("https://forms.test/apply");
  const QString tabId = test::runTask(tabs->createTab(formPage));
  test::FakeLocalFormHost host;
  host.evaluator = [](const QString& script) -> std::optional<QString> {
    if (script.contains(QStringLiteral("varnelKeep('__varnelLocalFormElements', elements)"))) {
      return QStringLiteral(
          R"({"url":"https://forms.test/apply","fields":[)"
          R"({"id":"f0","key":"name","label":"Full name","type":"text","formId":"0","actionOrigin":"https://forms.test"}],)"
          R"("manualFields":[]})");
    }
    if (script.contains(QStringLiteral("varnelWriteValue(target.el"))) {
      return QStringLiteral(R"({"success":true,"fieldCount":1,"message":"Reviewed field values verified."})");
    }
    return QStringLiteral("null");
  };
  varnel::services::ReviewedFormValues reviewed;
  reviewed.values = {{QStringLiteral("f0"), QStringLiteral("Ada Lovelace")}};
  reviewed.fields = {varnel::services::AutomationFormField{.name = QStringLiteral("name"),
                                                           .value = QStringLiteral("Ada Lovelace"),
                                                           .label = QStringLiteral("Full name")}};
  host.review.complete(reviewed);
  varnel::browser::LocalFormAssistant assistant(host, container_);
  const std::optional<int> filled =
      test::runTask(assistant.reviewAndFillForm(tabs->state().tabs.at(tabs->state().indexOf(tabId))));
  ASSERT_EQ(filled, 1);
  ASSERT_EQ(host.snacks, QStringList{varnel::browser::LocalFormAssistant::kSaved});
  ASSERT_TRUE(keyringText(*secure_).contains(QStringLiteral("Ada Lovelace")));

  PrivacyCenterContent* content = open();
  const QStringList both{QStringLiteral("Details for forms.test | 1 permitted fields"),
                         QStringLiteral("Job form | Draft for saved website")};
  ASSERT_TRUE(QTest::qWaitFor([&] { return savedRows(content) == both; }, test::kEventWaitMs))
      << savedRows(content).join(u',').toStdString();

  // "Cancel" keeps the profile; "Delete" removes it from the keyring and from the card.
  for (const bool confirm : {false, true}) {
    ASSERT_NE(deleteButtonOf(content, "privacy-saved-profile"), nullptr);
    deleteButtonOf(content, "privacy-saved-profile")->click();
    QMessageBox* box = question(QStringLiteral("delete-saved-profile-dialog"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Delete saved profile?"));
    answer(box, confirm);
    ASSERT_TRUE(idle(content));
    EXPECT_EQ(keyringText(*secure_).contains(QStringLiteral("Ada Lovelace")), !confirm);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return savedRows(content) == both.mid(1); }, test::kEventWaitMs))
      << savedRows(content).join(u',').toStdString();
  EXPECT_TRUE(keyringText(*secure_).contains(QStringLiteral("Job form")));

  deleteButtonOf(content, "privacy-saved-draft")->click();
  answer(question(QStringLiteral("delete-saved-draft-dialog")), true);
  const auto emptyShown = [content] {
    const QList<QLabel*> labels = content->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
      return label->isVisible() && label->text() == QStringLiteral("No saved form profiles or drafts");
    });
  };
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return emptyShown() && savedRows(content).isEmpty(); }, test::kEventWaitMs));
  EXPECT_FALSE(keyringText(*secure_).contains(QStringLiteral("Job form")));
}

}  // namespace
