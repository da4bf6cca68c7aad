#pragma once

#include <QWidget>

#include <functional>

namespace varnel::devtools {

class DevToolsButton;

// Hands the inspected element to the assistant: "Ask Olvek" is on only while an element's details
// are shown.
class AiElementCard : public QWidget {
  Q_OBJECT

 public:
  AiElementCard(std::function<void()> onAsk, QWidget* parent = nullptr);

  void setAskEnabled(bool enabled);
  DevToolsButton* askButton() const { return ask_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DevToolsButton* ask_;
};

}  // namespace varnel::devtools
