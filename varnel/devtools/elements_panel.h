#pragma once

#include "foundation/json.h"
#include "varnel/devtools/dom_snapshot.h"
#include "varnel/devtools/panel_services.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace varnel::design {
class IconButton;
}

namespace varnel::devtools {

class AiElementCard;
class DomTreeView;
class ElementDetailsPane;

// The Elements tab: the page's element tree from a snapshot taken when the panel is made, when asked, and
// once more when a document that was still arriving has come whole; and the properties of one element
// picked from the tree or by a selector. It reads the page only through its fixed scripts; the one change
// it makes is an inline style the user asks for. An answer that arrives after a newer snapshot or
// inspection started, or after the panel went, changes nothing.
class ElementsPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 820;
  static constexpr int kNarrowPropertiesHeight = 340;

  ElementsPanel(PanelServices services, QWidget* parent = nullptr);

  // Takes a new snapshot, then inspects its body.
  void refresh();
  // Inspects the first element matching the selector (trimmed); an empty one does nothing.
  void inspect(const QString& selector);
  // Asks for one inline declaration and applies it to the inspected element.
  void addStyle();

  bool loadingDom() const { return loadingDom_; }
  const std::optional<DomSnapshot>& snapshot() const { return snapshot_; }
  const std::optional<QString>& domError() const { return domError_; }
  const QSet<QString>& expandedIds() const { return expandedIds_; }
  const QString& selectedSelector() const { return selectedSelector_; }
  const std::optional<foundation::Json>& details() const { return details_; }
  const std::optional<QString>& inspectError() const { return inspectError_; }
  bool inspecting() const { return inspecting_; }
  bool isWide() const { return wide_; }

  design::IconButton* refreshButton() const { return refresh_; }
  QLineEdit* selectorField() const { return selector_; }
  design::IconButton* inspectButton() const { return inspectButton_; }
  DomTreeView* tree() const { return tree_; }
  ElementDetailsPane* inspector() const { return inspector_; }
  AiElementCard* aiCard() const { return card_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> fetchDom();
  QCoro::Task<> refreshOnceParsed(quint64 generation);
  QCoro::Task<> runInspect(QString selector);
  QCoro::Task<> runAddStyle();
  void failDom(const QString& message);
  void failInspect(const QString& message);
  void arrange();
  void present();
  void presentTree();
  void presentInspector();

  PanelServices services_;
  QWidget* header_;
  design::IconButton* refresh_;
  QLineEdit* selector_;
  design::IconButton* inspectButton_;
  DomTreeView* tree_;
  AiElementCard* card_;
  ElementDetailsPane* inspector_;
  QWidget* wideBody_;
  QVBoxLayout* wideTree_;
  QVBoxLayout* wideRight_;
  QScrollArea* narrowBody_;
  QVBoxLayout* narrowColumn_;
  bool wide_ = true;
  bool arranged_ = false;

  std::optional<DomSnapshot> snapshot_;
  QSet<QString> expandedIds_;
  QString searchQuery_;
  std::optional<QString> domError_;
  bool loadingDom_ = true;
  QString selectedSelector_;
  std::optional<foundation::Json> details_;
  quint64 detailsVersion_ = 0;
  std::optional<QString> inspectError_;
  bool inspecting_ = false;
  int propertyTab_ = 0;
  QString computedFilter_;
  quint64 domGeneration_ = 0;
  quint64 inspectGeneration_ = 0;
};

}  // namespace varnel::devtools
