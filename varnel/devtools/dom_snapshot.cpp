/*
 * Reads a page script's JSON answer into a tree of DomNode values, then derives from it the rows
 * to show and the coloured pieces of each row. fromResult builds the tree by recursion and
 * prepares each node's search text on the way. visibleDomRows walks the tree by expansion state or
 * by query. Its rows point into the tree, so the tree must outlive them and stay unchanged.
 */
#include "varnel/devtools/dom_snapshot.h"

#include "varnel/devtools/js_result.h"

namespace varnel::devtools {

namespace {

DomNode readNode(const foundation::Json& value) {
  DomNode node;
  node.id = jsText(jsMember(value, "id"));
  node.tag = jsText(jsMember(value, "tag"));
  node.selector = jsText(jsMember(value, "selector"));
  node.text = jsText(jsMember(value, "text"));
  const foundation::Json& attributes = jsMember(value, "attributes");
  if (attributes.is_object()) {
    for (const auto& [name, attribute] : attributes.items()) {
      node.attributes.append({QString::fromStdString(name), jsText(attribute)});
    }
  }
  const foundation::Json& children = jsMember(value, "children");
  if (children.is_array()) {
    for (const foundation::Json& child : children) {
      if (child.is_object()) node.children.push_back(readNode(child));
    }
  }
  // For a div with id "Main" and text "Hello" this gives "div {id: main} hello" after
  // lower-casing, so a query can match across a name and its value.
  QString search = node.tag + QStringLiteral(" {");
  for (qsizetype i = 0; i < node.attributes.size(); ++i) {
    if (i > 0) search += QStringLiteral(", ");
    search += node.attributes[i].first + QStringLiteral(": ") + node.attributes[i].second;
  }
  search += QStringLiteral("} ") + node.text;
  node.searchText = search.toLower();
  return node;
}

void collectExpanded(const DomNode& node, int depth, QSet<QString>& ids) {
  // The root has depth 0, so its children and grandchildren are added and the walk stops at depth
  // 3.
  if (depth > 2) return;
  ids.insert(node.id);
  for (const DomNode& child : node.children) collectExpanded(child, depth + 1, ids);
}

// Tests a node before its children and takes the children in order, so the first hit is the first
// in document order.
const DomNode* findFirst(const DomNode& node, const QString& tag) {
  if (node.tag == tag) return &node;
  for (const DomNode& child : node.children) {
    if (const DomNode* found = findFirst(child, tag)) return found;
  }
  return nullptr;
}

void listAll(const DomNode& node, int depth, const QSet<QString>& expanded, QList<DomRow>& rows) {
  rows.append({&node, depth});
  // A collapsed node still has its own row; only its descendants are left out.
  if (!expanded.contains(node.id)) return;
  for (const DomNode& child : node.children) listAll(child, depth + 1, expanded, rows);
}

// A node's row is taken before its children are looked at and given back when nothing below matched,
// so the search reads every node once.
bool listMatching(const DomNode& node, int depth, const QString& query, QList<DomRow>& rows) {
  const qsizetype at = rows.size();
  rows.append({&node, depth});
  bool matched = node.searchText.contains(query);
  // The recursive call stands left of the || so that it runs for every child. The other way round,
  // the first match would skip the remaining siblings and lose their rows.
  for (const DomNode& child : node.children) matched = listMatching(child, depth + 1, query, rows) || matched;
  if (!matched) rows.resize(at);
  return matched;
}

}  // namespace

std::optional<DomSnapshot> DomSnapshot::fromResult(const foundation::Json& result) {
  const foundation::Json& root = jsMember(result, "root");
  if (!root.is_object()) return std::nullopt;
  DomSnapshot snapshot;
  snapshot.root = readNode(root);
  snapshot.doctype = jsText(jsMember(result, "doctype"));
  const foundation::Json& truncated = jsMember(result, "truncated");
  // A missing or non-boolean value counts as not truncated.
  snapshot.truncated = truncated.is_boolean() && truncated.get<bool>();
  return snapshot;
}

QSet<QString> DomSnapshot::initiallyExpanded() const {
  QSet<QString> ids;
  collectExpanded(root, 0, ids);
  return ids;
}

const DomNode* DomSnapshot::findTag(const QString& tag) const { return findFirst(root, tag); }

QList<DomRow> visibleDomRows(const DomNode& root, const QSet<QString>& expanded, const QString& query) {
  QList<DomRow> rows;
  // Every string contains the empty one, so listMatching would list the whole tree and ignore the
  // expansion state.
  if (query.isEmpty()) {
    listAll(root, 0, expanded, rows);
  } else {
    listMatching(root, 0, query, rows);
  }
  return rows;
}

// The spans joined in order form the whole line, such as <p class="a">Hi</p>. With children, the
// line ends after the opening tag and any text.
QList<DomSpan> domRowSpans(const DomNode& node) {
  QList<DomSpan> spans;
  spans.append({u'<' + node.tag, DomSpanRole::tag});
  for (const auto& [name, value] : node.attributes) {
    spans.append({u' ' + name, DomSpanRole::attributeName});
    spans.append({QStringLiteral("=\"") + value + u'"', DomSpanRole::attributeValue});
  }
  spans.append({QStringLiteral(">"), DomSpanRole::tag});
  if (!node.text.isEmpty()) spans.append({node.text, DomSpanRole::text});
  if (!node.hasChildren()) spans.append({QStringLiteral("</") + node.tag + u'>', DomSpanRole::tag});
  return spans;
}

}  // namespace varnel::devtools
