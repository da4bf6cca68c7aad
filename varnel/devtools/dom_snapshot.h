#pragma once

#include "foundation/json.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace varnel::devtools {

// One element of the page's document snapshot.
struct DomNode {
  QString id;
  QString tag;
  QString selector;
  QList<std::pair<QString, QString>> attributes;
  QString text;
  std::vector<DomNode> children;
  // The tag, the attributes as {name: value, ...} and the text, lower-cased: what the search reads.
  QString searchText;

  bool hasChildren() const { return !children.empty(); }
};

// The document snapshot a page script answered: the element tree within its limits.
struct DomSnapshot {
  DomNode root;
  QString doctype;
  bool truncated = false;

  // Nothing unless the result is a map whose root is a map. Children that are no maps are left out.
  static std::optional<DomSnapshot> fromResult(const foundation::Json& result);

  // The ids of the nodes at depths 0 to 2: what a new snapshot shows expanded.
  QSet<QString> initiallyExpanded() const;
  // The first node in document order with the tag, or nothing.
  const DomNode* findTag(const QString& tag) const;
};

// One visible row of the tree.
struct DomRow {
  const DomNode* node = nullptr;
  int depth = 0;
};

// The rows shown: without a query, each node whose ancestors are all expanded; with one (already
// lower-cased), every node whose own search text or any descendant's contains it, all expanded.
QList<DomRow> visibleDomRows(const DomNode& root, const QSet<QString>& expanded, const QString& query);

// How one row's line is coloured.
enum class DomSpanRole { tag, attributeName, attributeValue, text };
struct DomSpan {
  QString text;
  DomSpanRole role;
};
// <tag name="value"...>text</tag>, the closing tag only for a node without children.
QList<DomSpan> domRowSpans(const DomNode& node);

}  // namespace varnel::devtools
