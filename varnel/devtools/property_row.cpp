/*
 * Lays out one property as two selectable monospace labels and a copy button, and offers a wrapped
 * muted note for the text between such rows. The row stores the bare name and value; the colon,
 * space and semicolon are added only to the labels.
 */
#include "varnel/devtools/property_row.h"

#include "varnel/devtools/element_details.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>

namespace varnel::devtools {

PropertyRow::PropertyRow(const QString& name, const QString& value,
                         std::function<void(const QString&)> copyText, QWidget* parent)
    : QWidget(parent), name_(name), value_(value) {
  setObjectName(QStringLiteral("devtools-property-row"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 1, 8, 1);
  row->setSpacing(0);
  const QFont font = kit::mono(this, 12.5);
  QLabel* nameLabel = kit::selectableLabel(name + QStringLiteral(": "), font, this);
  nameLabel->setWordWrap(false);
  QPalette palette = nameLabel->palette();
  palette.setColor(QPalette::WindowText, kit::accent(this));
  nameLabel->setPalette(palette);
  row->addWidget(nameLabel, 0, Qt::AlignTop);
  row->addWidget(kit::selectableLabel(value + u';', font, this), 1, Qt::AlignTop);
  // The text to copy is worked out once here and captured by value, so a click reads neither the
  // labels nor the row's fields. The callback can be moved into the lambda because the constructor
  // took it by value and does not use it again.
  auto* copy = kit::glyphButton(
      DevToolsGlyph::copy, QString(),
      [copyText = std::move(copyText), text = propertyCopyText(name, value)] { copyText(text); }, this, 24,
      14);
  copy->setToolTip(design::plainToolTip(QStringLiteral("Copy ") + name));
  copy->setAccessibleName(QStringLiteral("Copy ") + name);
  row->addWidget(copy, 0, Qt::AlignTop);
}

QWidget* inspectorNote(const QString& text, QWidget* parent) {
  QLabel* note = kit::mutedLabel(text, 11.5, parent);
  note->setWordWrap(true);
  note->setContentsMargins(12, 4, 12, 4);
  return note;
}

}  // namespace varnel::devtools
