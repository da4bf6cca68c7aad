#pragma once

#include <QObject>

namespace varnel::design {

// Enter and Return press the focused button, as Space does. Qt's buttons answer only Space outside
// dialogs; a browser's users expect both. Watches the whole application for as long as it lives.
class EnterPressesButtons : public QObject {
 public:
  // Set to true on a widget that answers Enter itself wherever the keys are inside it, as a question
  // whose Enter means OK even on its tick box.
  static constexpr char kOwnEnter[] = "varnelOwnEnter";

  explicit EnterPressesButtons(QObject* parent = nullptr);
  ~EnterPressesButtons() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace varnel::design
