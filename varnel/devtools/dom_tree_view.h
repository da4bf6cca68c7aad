#pragma once

#include "varnel/devtools/dom_snapshot.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace varnel::devtools {

class DomTreeRow;
class SwapArea;

// The tree half of the Elements panel: the "Search DOM" field, the rows of the snapshot and the
// footnote. It shows what the panel's state says; the panel owns the state.
class DomTreeView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinimumTreeWidth = 1100;

  struct Actions {
    std::function<void(const QString& text)> onSearch;
    std::function<void(const DomNode& node)> onInspect;
    std::function<void(const DomNode& node)> onToggle;
  };

  struct State {
    const DomSnapshot* snapshot = nullptr;
    const QSet<QString>* expanded = nullptr;
    QString query;
    bool loading = true;
    std::optional<QString> error;
    QString selectedSelector;
  };

  explicit DomTreeView(Actions actions, QWidget* parent = nullptr);

  // A new snapshot (or none) makes new rows; present the state after it.
  void setSnapshot(const DomSnapshot* snapshot);
  void present(const State& state);

  QLineEdit* searchField() const { return search_; }
  QLabel* footnote() const { return footnote_; }
  // The rows of the tree as it stands, top to bottom, whether scrolled into view or not.
  const QList<DomTreeRow*>& shownRows() const { return listed_; }
  DomTreeRow* row(const QString& id) const { return rows_.value(id); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void addRows(const DomNode& node, int depth);
  void placeRows();

  Actions actions_;
  QLineEdit* search_;
  SwapArea* body_;
  QScrollArea* treeScroll_;
  QWidget* tree_;
  QLabel* doctype_;
  QLabel* footnote_;
  QList<DomTreeRow*> ordered_;
  QHash<QString, DomTreeRow*> rows_;
  QHash<const DomNode*, DomTreeRow*> rowOf_;
  QList<DomTreeRow*> listed_;
  // Only the rows within reach of the viewport are laid out and shown.
  QList<DomTreeRow*> placed_;
  int rowHeight_ = 0;
  QSet<QString> expanded_;
  bool searching_ = false;
  QString selectedSelector_;
};

}  // namespace varnel::devtools
