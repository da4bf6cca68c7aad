/*
 * Turns the JSON details of one element into four separate widget columns. Each builder creates a
 * view under the given parent, fills a column layout from top to bottom and ends it with a
 * stretch, so that short content stays at the top. Members are fetched with jsMember, and lists,
 * numbers and flags are type-checked before they are read. Nothing is kept between calls, so
 * showing other details means calling a builder again.
 */
#include "varnel/devtools/property_views.h"

#include "varnel/devtools/box_model_view.h"
#include "varnel/devtools/element_details.h"
#include "varnel/devtools/js_result.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/devtools/property_row.h"
#include "varnel_design/kit/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace varnel::devtools::property_views {

namespace {

QVBoxLayout* columnOf(QWidget* view) {
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 8, 0, 12);
  column->setSpacing(2);
  return column;
}

// Each row receives its own copy of the callback. An empty list adds nothing, so a caller that
// wants a note in its place has to test for that itself, as styles does for inline declarations.
void addRows(QVBoxLayout* column, const PropertyRows& rows, const CopyText& copy, QWidget* parent) {
  for (const auto& [name, value] : rows) column->addWidget(new PropertyRow(name, value, copy, parent));
}

QLabel* accentLine(const QString& text, QWidget* parent) {
  QLabel* line = kit::selectableLabel(text, kit::mono(parent, 12.5), parent);
  QPalette palette = line->palette();
  palette.setColor(QPalette::WindowText, kit::accent(parent));
  line->setPalette(palette);
  // The left inset of 12 equals the left margin of PropertyRow, which keeps headings and rows on
  // one edge.
  line->setContentsMargins(12, 6, 12, 1);
  return line;
}

}  // namespace

QWidget* styles(const foundation::Json& details, const std::function<void()>& onAddStyle,
                const CopyText& copy, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("devtools-styles"));
  QVBoxLayout* column = columnOf(view);
  // The header layout is created without a parent and is handed over by addLayout below. Its label
  // and button are children of the view from the start, as the layout itself owns no widgets.
  auto* header = new QHBoxLayout();
  header->setContentsMargins(0, 0, 8, 0);
  // The stretch of 1 gives the heading the spare width and so pushes the add button to the right
  // edge.
  header->addWidget(accentLine(QStringLiteral("element.style"), view), 1);
  auto* add =
      kit::glyphButton(DevToolsGlyph::add, QStringLiteral("Add inline style"), onAddStyle, view, 28, 16);
  add->setObjectName(QStringLiteral("devtools-add-style"));
  header->addWidget(add);
  column->addLayout(header);
  const PropertyRows inline_ = propertyRows(jsMember(details, "inline"));
  if (inline_.isEmpty()) {
    column->addWidget(inspectorNote(QStringLiteral("No inline styles."), view));
  } else {
    addRows(column, inline_, copy, view);
  }
  const foundation::Json& rules = jsMember(details, "rules");
  // Records whether the list held an item, not whether one was drawn. The note below therefore
  // stands for an empty list or for a member that is not a list.
  bool anyRule = false;
  if (rules.is_array()) {
    for (const foundation::Json& rule : rules) {
      anyRule = true;
      if (!rule.is_object()) continue;
      // A block is built from separate lines: selector "p" with color set to red reads "p {", then
      // the row "color: red;", then "}". The closing brace is the line made last in this loop.
      column->addWidget(accentLine(jsText(jsMember(rule, "selector")) + QStringLiteral(" {"), view));
      addRows(column, propertyRows(jsMember(rule, "values")), copy, view);
      QLabel* close = kit::label(QStringLiteral("}"), 12.5, QFont::Normal, view);
      close->setFont(kit::mono(view, 12.5));
      close->setContentsMargins(12, 0, 12, 2);
      column->addWidget(close);
    }
  }
  if (!anyRule)
    column->addWidget(
        inspectorNote(QStringLiteral("No readable stylesheet rules match this element."), view));
  const foundation::Json& inaccessible = jsMember(details, "inaccessible");
  // The type test has to come first, so that get<double> is called only on a number. A count of
  // zero leaves the note out just as a missing member does.
  if (inaccessible.is_number() && inaccessible.get<double>() > 0) {
    column->addWidget(inspectorNote(
        jsText(inaccessible) + QStringLiteral(" cross-origin stylesheet(s) cannot be read by the page."),
        view));
  }
  const foundation::Json& limited = jsMember(details, "rulesLimited");
  // Only a boolean true shows this note; a number or text under the same key does not count.
  if (limited.is_boolean() && limited.get<bool>()) {
    column->addWidget(inspectorNote(QStringLiteral("Rule list limited for page performance."), view));
  }
  column->addWidget(inspectorNote(
      QStringLiteral("Matched rules are shown in stylesheet order. Computed shows the resolved values."),
      view));
  column->addStretch(1);
  return view;
}

QWidget* layout(const foundation::Json& details, const CopyText& copy, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("devtools-layout"));
  QVBoxLayout* column = columnOf(view);
  column->addWidget(inspectorNote(QStringLiteral("Box model · top / right / bottom / left"), view));
  const foundation::Json& box = jsMember(details, "box");
  column->addWidget(new BoxModelView(box, view));
  PropertyRows rows;
  // Each pair is the shown name and the key read from the box, which differ for the position: the
  // member "x" appears as "viewport x". For a value text of "10" the row gets "10 px" and displays
  // "viewport x: 10 px;".
  for (const auto& [name, key] : {std::pair{"width", "width"}, std::pair{"height", "height"},
                                  std::pair{"viewport x", "x"}, std::pair{"viewport y", "y"}}) {
    rows.append({QString::fromLatin1(name), boxValueText(jsMember(box, key)) + QStringLiteral(" px")});
  }
  addRows(column, rows, copy, view);
  column->addStretch(1);
  return view;
}

// Takes no copy callback because its entries are plain labels with an icon, not PropertyRow
// widgets.
QWidget* events(const foundation::Json& details, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("devtools-events"));
  QVBoxLayout* column = columnOf(view);
  column->addWidget(inspectorNote(QStringLiteral("Inline event handlers only. Listeners registered with "
                                                 "addEventListener are unavailable through page JavaScript."),
                                  view));
  const foundation::Json& names = jsMember(details, "events");
  bool any = false;
  if (names.is_array()) {
    for (const foundation::Json& name : names) {
      any = true;
      // The icon and both labels are children of this entry, so each handler takes one place in
      // the column and is spaced as a unit.
      auto* entry = new QWidget(view);
      auto* row = new QHBoxLayout(entry);
      row->setContentsMargins(12, 4, 12, 4);
      row->addWidget(kit::glyphIcon(DevToolsGlyph::bolt, 18, entry, kit::accent(view)), 0, Qt::AlignTop);
      auto* text = new QVBoxLayout();
      text->setSpacing(0);
      QLabel* label = kit::label(jsText(name), 13, QFont::Normal, entry);
      label->setFont(kit::mono(entry, 13));
      text->addWidget(label);
      text->addWidget(kit::mutedLabel(QStringLiteral("Inline handler"), 11.5, entry));
      row->addLayout(text, 1);
      column->addWidget(entry);
    }
  }
  if (!any)
    column->addWidget(inspectorNote(QStringLiteral("No inline event handlers on this element."), view));
  column->addStretch(1);
  return view;
}

// Adds no note for an empty result: when propertyRows yields nothing, the opening note stands
// alone in the column.
QWidget* accessibility(const foundation::Json& details, const CopyText& copy, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("devtools-accessibility"));
  QVBoxLayout* column = columnOf(view);
  column->addWidget(inspectorNote(
      QStringLiteral("DOM semantics and ARIA attributes. This is not the platform accessibility tree."),
      view));
  addRows(column, propertyRows(jsMember(details, "accessibility")), copy, view);
  column->addStretch(1);
  return view;
}

}  // namespace varnel::devtools::property_views
