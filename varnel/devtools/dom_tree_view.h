#pragma once

#include "varnel/devtools/dom_snapshot.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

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
  // The rows shown, top to bottom.
  QList<DomTreeRow*> shownRows() const;
  DomTreeRow* row(const QString& id) const { return rows_.value(id); }

 private:
  void addRows(const DomNode& node, int depth);

  Actions actions_;
  QLineEdit* search_;
  SwapArea* body_;
  QScrollArea* treeScroll_;
  QWidget* tree_;
  QVBoxLayout* treeLayout_;
  QLabel* doctype_;
  QLabel* footnote_;
  QList<DomTreeRow*> ordered_;
  QHash<QString, DomTreeRow*> rows_;
};

}  // namespace varnel::devtools
