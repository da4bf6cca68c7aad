#pragma once

#include "varnel/devtools/console_message.h"
#include "varnel/devtools/panel_services.h"

#include <QWidget>

namespace varnel::devtools {

// One console line: the level's symbol, the text in monospace, selectable, and a copy button; an error
// line also offers to ask the assistant about console errors.
class ConsoleEntryView : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kErrorPrompt = QStringLiteral(
      "Help me diagnose a JavaScript console error on the current page. Use the context I have allowed and "
      "ask me "
      "for the exact error message if it is unavailable.");

  ConsoleEntryView(ConsoleMessagePtr message, const PanelServices& services, QWidget* parent);

  const ConsoleMessagePtr& message() const { return message_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ConsoleMessagePtr message_;
  bool tinted_ = false;
  QColor accent_;
};

}  // namespace varnel::devtools
