#pragma once

#include "varnel/devtools/console_message.h"
#include "varnel/devtools/network_event.h"
#include "varnel/devtools/panel_services.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace varnel::devtools {

class DevToolsButton;

// The "Ask Olvek" tab: a question or one of three suggestions handed to the assistant as a draft, and
// how many console errors and page loads the developer tools hold. Nothing is sent from here, and the
// two lists are only counted.
class DevToolsAiPanel : public QWidget {
  Q_OBJECT

 public:
  struct Suggestion {
    const char* label;
    const char* prompt;
  };
  static const Suggestion kSuggestions[3];

  DevToolsAiPanel(ConsoleMessages messages, NetworkEvents events, AskAi askAi, QWidget* parent = nullptr);

  void setLists(const ConsoleMessages& messages, const NetworkEvents& events);
  // Hands over `text`, or the question field's text when none is given, trimmed; nothing when empty.
  void send(const std::optional<QString>& text = std::nullopt);

  QPlainTextEdit* questionField() const { return question_; }
  DevToolsButton* askButton() const { return ask_; }
  DevToolsButton* suggestionButton(int index) const { return suggestions_.value(index); }
  QString errorCountText() const;
  QString loadCountText() const;

 private:
  AskAi askAi_;
  QPlainTextEdit* question_;
  DevToolsButton* ask_;
  QList<DevToolsButton*> suggestions_;
  QLabel* errors_;
  QLabel* loads_;
};

// "1 console error", "0 console errors", "2 page loads": the count and the noun, plural unless one.
QString countText(qsizetype count, const QString& noun);

}  // namespace varnel::devtools
