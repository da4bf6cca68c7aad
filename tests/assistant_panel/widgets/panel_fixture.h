/*
 * Sets up a real assistant panel for widget tests and records what it sends out. Setting up fills
 * the provider container, opens one tab and fetches the conversation store and the agent notifier;
 * a test then calls makePanel, drives the panel and looks at the recorded lists. Messages travel
 * from the store through one long-lived reader back into the panel. The panel holds callbacks into
 * the fixture and a pointer to its favicon source, so it must go first.
 */
#pragma once

#include "app_container.h"
#include "run_task.h"
#include "temp_dir.h"

#include "foundation/provider_container.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/widgets/assistant/ai_message_reader.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
#include "varnel/services/favicon_source.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace test {

// A favicon source that has no icons and counts what it was asked.
class CountingFavicons : public varnel::services::FaviconSource {
 public:
  std::optional<QByteArray> iconFor(const QString& url) override {
    asked.append(url);
    return std::nullopt;
  }
  QStringList asked;
};

// The panel over a real tab manager and conversation store, with callbacks that record what leaves it.
class PanelTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    app.installOn(container);
    // The override is in place before this method reads any provider, and it hands out the
    // fixture's own object, so a test can inspect through secure what was stored.
    container.overrideWith(
        varnel::app::secureStorageProvider,
        [this](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secure; });
    tabId = runTask(app.tabs->createTab({.url = QStringLiteral("https://example.com/")}));
    ai = container.read(varnel::app::tabAiProvider);
    agent = container.read(varnel::app::agentProvider);
  }

  void TearDown() override {
    // The panel was built on the container, so it is destroyed before the container is disposed.
    panel.reset();
    container.dispose();
  }

  varnel::browser::AssistantPanelCallbacks callbacks() {
    varnel::browser::AssistantPanelCallbacks c;
    c.close = [this] { ++closes; };
    c.retry = [this](const QString& text) { retries.append(text); };
    c.agentTask = [this](const QString& text) { agentTasks.append(text); };
    // The text is recorded even when replyTaken is false, so a test of a refused reply still sees
    // what was offered.
    c.taskReply = [this](const QString& text) {
      replies.append(text);
      return replyTaken;
    };
    c.ask = [this](const QString& text, const QList<varnel::browser::AssistantAttachment>& attachments) {
      asks.append(text);
      askedAttachments.append(static_cast<int>(attachments.size()));
    };
    c.readMessages = [this] { return messages(); };
    return c;
  }

  // The conversation as the browser hands it over.
  QList<varnel::browser::AIMessage> messages() {
    // Going through the same reader on each call keeps a turn's timestamp steady from one refresh
    // to the next.
    const QString tab = panelTab().value_or(QString());
    return reader.read(tab, ai->stateFor(panelTab()));
  }

  // Once a panel exists its own inputs decide. While it is still being constructed the pointer is
  // null, so a callback made then falls back to the fixture's inputs.
  std::optional<QString> panelTab() const {
    return panel ? panel->inputs().conversationTabId : inputs.conversationTabId;
  }

  void makePanel(varnel::browser::AssistantPanelEnvironment environment = {}) {
    if (!environment.favicons) environment.favicons = &favicons;
    // A tab chosen by the test beforehand is kept; otherwise the one from SetUp is used. It must
    // be set before the constructor runs, because callbacks may already ask for it.
    inputs.conversationTabId = inputs.conversationTabId.value_or(tabId);
    panel =
        std::make_unique<varnel::browser::AIPanelV2>(container, callbacks(), inputs, std::move(environment));
    panel->resize(420, 760);
    panel->show();
    settle();
  }

  // Runs the event loop, forces a refresh, then runs it again so that work queued by the refresh
  // is done too. Without a panel it just waits.
  void settle() {
    QTest::qWait(30);
    if (panel) panel->refreshNow();
    QTest::qWait(30);
  }

  void exchange(const QString& question, const QString& answer,
                const QList<varnel::AiSourceRef>& sources = {}) {
    // The id ties the later calls to this request, and sources go in before finish closes it.
    const int id = ai->beginRequest(tabId, question);
    ai->appendAnswer(tabId, answer, id);
    if (!sources.isEmpty()) ai->setSources(tabId, sources, id);
    ai->finish(tabId, {.requestId = id});
  }

  template <typename T = QWidget>
  T* find(const QString& name) const {
    // Menus and sheets can be windows of their own, so the search covers each top-level widget.
    // findChild looks at descendants only, hence the separate check of the window itself. Gives
    // null when nothing matches both name and type.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (T* found = top->findChild<T*>(name)) return found;
      if (top->objectName() == name) {
        if (auto* self = qobject_cast<T*>(top)) return self;
      }
    }
    return nullptr;
  }

  AppContainer app;
  std::shared_ptr<foundation::MemorySecureStorage> secure =
      std::make_shared<foundation::MemorySecureStorage>();
  foundation::ProviderContainer container;
  CountingFavicons favicons;
  QString tabId;
  std::shared_ptr<varnel::app::TabAiNotifier> ai;
  std::shared_ptr<varnel::app::AgentNotifier> agent;
  varnel::browser::AssistantPanelInputs inputs;
  std::unique_ptr<varnel::browser::AIPanelV2> panel;
  varnel::browser::AiMessageReader reader;
  int closes = 0;
  QStringList retries, agentTasks, replies, asks;
  // Whether the browser takes a task's reply (sent, or waiting on the card) or keeps it back.
  bool replyTaken = true;
  QList<int> askedAttachments;
};

}  // namespace test
