#pragma once

#include "varnel_core/varnel_extension.h"

#include <QWidget>

class QMenu;

namespace varnel::design {
class ToggleSwitch;
}

namespace varnel::extensions {

// One installed extension: its icon, name, version and a "Built in" chip, its description, where it
// runs, a switch, and a menu with its details and, for the user's own, removal.
class ExtensionRow : public QWidget {
  Q_OBJECT

 public:
  explicit ExtensionRow(const VarnelExtension& extension, QWidget* parent = nullptr);

  const VarnelExtension& extension() const { return extension_; }
  design::ToggleSwitch* toggle() const { return toggle_; }
  // The row's menu, built anew each time it opens.
  QMenu* optionsMenu();
  // The meta line as shown.
  QString meta() const;

 signals:
  void enabledChanged(bool enabled);
  void detailsRequested();
  void removeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  VarnelExtension extension_;
  design::ToggleSwitch* toggle_;
};

}  // namespace varnel::extensions
