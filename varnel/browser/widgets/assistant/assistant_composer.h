#pragma once

#include "varnel/browser/widgets/assistant/assistant_attachment.h"
#include "varnel/browser/widgets/assistant/assistant_send_rules.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace varnel::design {
class BrowserIconButton;
}

namespace varnel::browser {

// What the composer shows besides the rules' view.
struct ComposerState {
  ComposerView view{};
  QList<AssistantAttachment> attachments{};
  bool processingFile = false;
  bool webSearch = false;
  bool contextSelected = false;
  bool compact = false;
};

// The bottom block of the assistant panel: attachment chips, the text field with its row of controls
// and the footer line. It applies what the panel computed and reports presses; it decides nothing.
class AssistantComposer : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 10;
  static constexpr int kMaxCompactLines = 4;

  explicit AssistantComposer(QWidget* parent = nullptr);

  void apply(const ComposerState& state);
  QPlainTextEdit* field() const { return field_; }
  QString text() const;
  void setText(const QString& text);

 signals:
  void textEdited();
  void sendPressed(SendButtonAction action);
  void attachPressed();
  void webSearchPressed();
  void contextPressed();
  void removeAttachment(int index);

 private:
  void applyChips(const ComposerState& state);
  void fitField();

  QWidget* chips_;
  QVBoxLayout* chipColumn_;
  QWidget* chipRow_ = nullptr;
  QWidget* box_;
  QPlainTextEdit* field_;
  design::BrowserIconButton* attach_;
  design::BrowserIconButton* webSearch_;
  design::BrowserIconButton* context_;
  QWidget* mic_;
  design::BrowserIconButton* send_;
  SendButtonAction sendAction_ = SendButtonAction::disabled;
  QString chipKey_;
  int maxLines_ = kMaxLines;
};

}  // namespace varnel::browser
