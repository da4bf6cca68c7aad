/*
 * Provides the gtest fixture that runs BrowserAgentTools against fakes and waits for its
 * coroutines on simulated time. SetUp puts the fakes into the provider container before the tools
 * are built; run and failure then make a tool call through runAdvancing, which pumps Qt events and
 * moves the fake time on until the task ends. The tools are built on the fixture's container,
 * host, timers and clock, so TearDown destroys them before it clears up the rest.
 */
#pragma once

#include "app_container.h"
#include "fake_agent_tool_host.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "temp_dir.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/agent_tools/browser_agent_tools.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/tts_service.h"
#include "varnel_platform/fake_known_folders.h"
#include "varnel_platform/fake_text_to_speech_engine.h"
#include "varnel_platform/fake_url_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace test {

// The agent's tools over a fake browser page, the app's real stores in memory, a fake speech engine and
// launcher, downloads under a temporary folder, and a clock and timers that move only when told.
class AgentToolsTest : public TempDirTest {
 protected:
  using BrowserTab = varnel::BrowserTab;

  void SetUp() override {
    TempDirTest::SetUp();
    folders_ =
        std::make_unique<varnel::platform::FakeKnownFolders>(path(QStringLiteral("Downloads")), std::nullopt);
    // The override is given folders_ by reference, so folders_ must outlive it; TearDown resets
    // the override and leaves folders_ to the destructor.
    foldersOverride_ = std::make_unique<varnel::platform::KnownFoldersOverride>(*folders_);
    app_.installOn(container_);
    container_.overrideWith(varnel::platform::urlLauncherProvider, [this](foundation::Ref&) {
      return std::static_pointer_cast<varnel::platform::UrlLauncher>(launcher_);
    });
    container_.overrideWith(
        varnel::app::secureStorageProvider,
        [this](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secure_; });
    // Keeps a copy of the service so that TearDown can dispose of it; speech_ stays null until
    // this factory runs.
    container_.overrideWith(varnel::services::ttsServiceProvider, [this](foundation::Ref&) {
      speech_ = varnel::services::TtsService::create(
          [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &app_.prefs; }, engine_);
      return speech_;
    });
    tools_ = std::make_unique<varnel::browser::BrowserAgentTools>(host_, container_, &timers_, &clock_);
    // The assistant may read the page, as after the user's consent.
    const auto privacy = container_.read(varnel::app::privacySettingsProvider);
    // ready() is awaited before state() is read, since the update is a copy of the current
    // settings with sharePageContext changed.
    runTask(privacy->ready());
    varnel::PrivacySettingsChanges sharing;
    sharing.sharePageContext = true;
    runTask(privacy->update(privacy->state().copyWith(sharing)));
  }

  void TearDown() override {
    tools_.reset();
    if (speech_) speech_->dispose();
    container_.read(varnel::services::downloadProvider)->disposeAll();
    // Queued events run while the folder override is still in place, so late work still sees the
    // temporary folders.
    QCoreApplication::processEvents();
    foldersOverride_.reset();
    TempDirTest::TearDown();
  }

  static varnel::AgentAction action(varnel::AgentActionType type, varnel::AgentArguments arguments = {}) {
    varnel::AgentAction made;
    made.id = QStringLiteral("a1");
    made.type = type;
    made.arguments = std::move(arguments);
    return made;
  }

  static BrowserTab tab(const QString& id, const QString& url = QStringLiteral("https://shop.test/phone"),
                        bool isPrivate = false) {
    BrowserTab made;
    made.tabId = id;
    made.url = url;
    made.title = id;
    made.isPrivate = isPrivate;
    return made;
  }

  // Runs a task to its end while the fake clock and timers move on in steps of 100 ms (at most 100 s).
  template <typename T>
  T runAdvancing(QCoro::Task<T> task) {
    // Shared with the coroutine below, which may still be suspended when this function gives up
    // and throws; a late finish then writes to live memory.
    auto result = std::make_shared<std::optional<T>>();
    auto failure = std::make_shared<std::exception_ptr>();
    // The lambda captures nothing because it is a temporary, gone after this statement, while the
    // coroutine may still be suspended. Its parameters live in the coroutine's own frame.
    auto running = [](QCoro::Task<T> inner, std::shared_ptr<std::optional<T>> result,
                      std::shared_ptr<std::exception_ptr> failure) -> QCoro::Task<> {
      try {
        *result = co_await std::move(inner);
      } catch (...) {
        *failure = std::current_exception();
      }
    }(std::move(task), result, failure);
    for (int step = 0; step < 1000 && !*result && !*failure; ++step) {
      if (realStepMs_ > 0) QTest::qWait(realStepMs_);
      QCoreApplication::processEvents();
      // Checked again before time moves, so a task that ends while events are processed leaves the
      // clock where it was. A wait of 250 ms is over at the third advance.
      if (*result || *failure) break;
      timers_.advance(std::chrono::milliseconds(100));
    }
    if (*failure) std::rethrow_exception(*failure);
    if (!*result) throw std::runtime_error("the task did not finish");
    return std::move(**result);
  }

  QString run(varnel::AgentActionType type, varnel::AgentArguments arguments = {},
              const BrowserTab& task = tab(QStringLiteral("t1"))) {
    return runAdvancing(tools_->executeBrowserTool(action(type, std::move(arguments)), task));
  }

  // The failure text of a tool that must fail.
  template <typename Error = foundation::UserError>
  QString failure(varnel::AgentActionType type, varnel::AgentArguments arguments = {},
                  const BrowserTab& task = tab(QStringLiteral("t1"))) {
    // Only Error is caught; another exception type passes through and fails the test, so a test
    // that expects a different type names it as the template argument.
    try {
      run(type, std::move(arguments), task);
    } catch (const Error& error) {
      return error.message();
    }
    ADD_FAILURE() << "the tool did not fail as expected";
    return {};
  }

  // Real time given to each fake step, for work that goes through sockets.
  int realStepMs_ = 0;
  AppContainer app_;
  foundation::ProviderContainer container_;
  std::shared_ptr<varnel::platform::FakeUrlLauncher> launcher_ =
      std::make_shared<varnel::platform::FakeUrlLauncher>();
  std::shared_ptr<varnel::platform::FakeTextToSpeechEngine> engine_ =
      std::make_shared<varnel::platform::FakeTextToSpeechEngine>();
  std::shared_ptr<varnel::services::TtsService> speech_;
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  std::unique_ptr<varnel::platform::FakeKnownFolders> folders_;
  std::unique_ptr<varnel::platform::KnownFoldersOverride> foldersOverride_;
  foundation::FakeClock clock_{foundation::Time::fromMillisecondsSinceEpoch(1'700'000'000'000, true)};
  // Takes a pointer to clock_, so clock_ has to be declared first.
  foundation::async::FakeTimerSource timers_{&clock_};
  FakeAgentToolHost host_;
  std::unique_ptr<varnel::browser::BrowserAgentTools> tools_;
};

}  // namespace test
