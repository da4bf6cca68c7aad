/*
 * Turns a tab's title, address and privacy into label and value pairs, then lays such a list out
 * as a two-column grid under a heading; the labels are filled once at construction, so a change in
 * the tab needs a new sheet.
 */
#include "varnel/browser/widgets/page_info_sheet.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace varnel::browser {

PageInfoSheet::Rows PageInfoSheet::rowsFor(const QString& title, const QString& url, bool isPrivate) {
  // An empty title or URL still gets its row, with a dash for the value.
  const QString none = QStringLiteral("—");
  return {
      {QStringLiteral("Title"), title.isEmpty() ? none : title},
      {QStringLiteral("URL"), url.isEmpty() ? none : url},
      {QStringLiteral("Connection"), url.startsWith(QStringLiteral("https://"))
                                         ? QStringLiteral("Secure (HTTPS)")
                                         : QStringLiteral("Not secure (HTTP)")},
      {QStringLiteral("Private tab"), isPrivate ? QStringLiteral("Yes") : QStringLiteral("No")},
  };
}

PageInfoSheet::PageInfoSheet(const Rows& rows, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("page-info-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 8, 20, 16);
  column->setSpacing(12);
  column->addWidget(page_kit::plainLabel(QStringLiteral("Page info"), 18, QFont::DemiBold, this));
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(8);
  int at = 0;
  for (const auto& [label, value] : rows) {
    QLabel* name = page_kit::plainLabel(label, 13, QFont::DemiBold, this);
    page_kit::setMuted(name);
    QLabel* text = page_kit::plainLabel(value, 13, QFont::Normal, this);
    text->setObjectName(QStringLiteral("page-info-value"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Top alignment keeps a name beside the first line of a value that wraps.
    grid->addWidget(name, at, 0, Qt::AlignTop);
    grid->addWidget(text, at, 1);
    ++at;
  }
  // Spare width goes to the values, so long ones wrap later and the names take no more than they
  // need.
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
}

}  // namespace varnel::browser
