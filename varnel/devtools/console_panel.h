#pragma once

#include "varnel/devtools/console_log.h"
#include "varnel/devtools/panel_services.h"

#include <QCoroTask>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace varnel::design {
class IconButton;
}

namespace varnel::devtools {

class ConsoleEntryView;
class DevToolsButton;
class SwapArea;

// The Console tab: the browser's console lines and the console's own evaluations, with a command line
// that runs JavaScript in the page's own world or hands the text to the assistant as a draft.
class ConsolePanel : public QWidget {
  Q_OBJECT

 public:
  ConsolePanel(ConsoleMessages messages, PanelServices services, QWidget* parent = nullptr);

  // The browser's list at the dock's latest build: taken over unless the display is paused.
  void setMessages(ConsoleMessages messages);
  // Runs or hands over the command line.
  void submit();
  void setPaused(bool paused);
  void setAssistantMode(bool assistant);
  void setLevelFilter(ConsoleLog::LevelFilter level);

  const ConsoleLog& log() const { return log_; }
  bool running() const { return running_; }
  bool assistantMode() const { return assistantMode_; }
  bool paused() const { return paused_; }
  QLineEdit* input() const { return input_; }
  QLineEdit* filterField() const { return filter_; }
  QComboBox* levelMenu() const { return level_; }
  DevToolsButton* modeToggle() const { return mode_; }
  DevToolsButton* pauseChip() const { return pause_; }
  design::IconButton* sendButton() const { return send_; }
  // The lines shown, top to bottom, and the note shown instead of them.
  QList<ConsoleEntryView*> shownEntries() const;
  QString shownNote() const;

 private:
  QCoro::Task<> run(QString command);
  void refreshList();
  void refreshInput();
  void scrollToBottom();

  PanelServices services_;
  ConsoleMessages messages_;
  ConsoleLog log_;
  ConsoleLog::LevelFilter levelFilter_ = ConsoleLog::LevelFilter::all;
  QString query_;
  bool paused_ = false;
  bool assistantMode_ = false;
  bool running_ = false;

  QComboBox* level_;
  DevToolsButton* pause_;
  QLineEdit* filter_;
  SwapArea* body_;
  QScrollArea* lines_;
  QVBoxLayout* linesLayout_;
  QList<ConsoleEntryView*> views_;
  QString note_;
  DevToolsButton* mode_;
  QLineEdit* input_;
  QWidget* progress_;
  design::IconButton* send_;
};

}  // namespace varnel::devtools
