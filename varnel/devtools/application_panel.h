#pragma once

#include "varnel/devtools/devtools_glyphs.h"
#include "varnel/devtools/panel_services.h"
#include "varnel/devtools/storage_data.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QFrame;

namespace varnel::design {
class IconButton;
}

namespace varnel::devtools {

class DevToolsButton;
class SwapArea;
class StorageNavTile;

// The Application tab: the page's local and session storage, the cookies its scripts can see and the
// browser's storage estimate for its origin. It only reads.
class ApplicationPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 640;

  enum Section { kLocal = 0, kSession = 1, kCookies = 2, kEstimate = 3 };

  ApplicationPanel(PanelServices services, QWidget* parent = nullptr);

  void fetch();
  void selectSection(int section);

  int section() const { return section_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const StorageData& data() const { return data_; }
  const std::optional<QString>& estimate() const { return estimate_; }
  bool isWide() const { return wide_; }
  // The note shown instead of the section's cards, or empty.
  QString shownNote() const { return note_; }
  StorageNavTile* navTile(int section) const;
  DevToolsButton* chip(int section) const;
  design::IconButton* refreshButton() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> runFetch();
  void present();
  void arrange();
  QWidget* buildSection();
  QWidget* values(const QList<QStringList>& rows, QWidget* parent);

  PanelServices services_;
  int section_ = kLocal;
  bool loading_ = false;
  std::optional<QString> error_;
  StorageData data_;
  std::optional<QString> estimate_;
  quint64 generation_ = 0;
  bool wide_ = true;
  QString note_;

  QBoxLayout* split_;
  QWidget* nav_;
  QFrame* navDivider_;
  QWidget* chips_;
  QFrame* chipsDivider_;
  design::IconButton* navRefresh_;
  design::IconButton* chipRefresh_;
  QList<StorageNavTile*> tiles_;
  QList<DevToolsButton*> chipButtons_;
  SwapArea* content_;
};

// One row of the storage navigation: symbol, label and, for the stores, the number of rows.
class StorageNavTile : public QAbstractButton {
  Q_OBJECT

 public:
  StorageNavTile(DevToolsGlyph glyph, const QString& label, QWidget* parent);

  void setCount(std::optional<qsizetype> count);
  void setSelected(bool selected);
  QString countText() const { return count_; }

  // 190 px wide, or as wide as its label and count need at a larger text size.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The label starts after the glyph; the count, if any, ends this far from the right edge.
  static constexpr int kLabelStart = 44;
  static constexpr int kEndPadding = 14;

  int countWidth() const;

  DevToolsGlyph glyph_;
  QString count_;
  bool selected_ = false;
};

}  // namespace varnel::devtools
