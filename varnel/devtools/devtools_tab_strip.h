#pragma once

#include "varnel/devtools/devtools_glyphs.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <functional>
#include <optional>

namespace varnel::devtools {

class DevToolsTabButton;

// The row of the eight tabs, scrolling sideways when narrow. A tap reports the tab's number; the
// selection moves only when the browser selects the tab.
class DevToolsTabStrip : public QScrollArea {
  Q_OBJECT

 public:
  DevToolsTabStrip(std::function<void(int number)> onSelected, QWidget* parent = nullptr);

  void setSelected(int number);
  int selected() const { return selected_; }
  // The tab button of a number, as the strip shows it.
  DevToolsTabButton* tab(int number) const;

 private:
  QList<DevToolsTabButton*> buttons_;
  int selected_ = -1;
};

// One tab: its glyph and label, muted, or in the accent colour with an accent underline while
// selected.
class DevToolsTabButton : public QAbstractButton {
  Q_OBJECT

 public:
  DevToolsTabButton(int number, const QString& label, std::optional<DevToolsGlyph> glyph, QWidget* parent);

  // The underline's thickness and the label's weight while selected: 3 px and semi-bold unless set.
  void setSelectedLook(int underline, int weight);

  int number() const { return number_; }
  void setSelected(bool selected);
  bool isSelected() const { return isChecked(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A tap only reports the tab; it is marked once the browser selects it.
  void nextCheckState() override {}

 private:
  int number_;
  std::optional<DevToolsGlyph> glyph_;
  int underline_ = 3;
  int selectedWeight_ = QFont::DemiBold;
};

}  // namespace varnel::devtools
