/*
 * Lays out a titled column of label and value rows, an address, an explanatory note and a close
 * button. The constructor does all the work; no widget is kept in a member, since Qt's parent
 * ownership holds them and nothing here changes the texts afterwards.
 */
#include "varnel/pages/page_info_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/shown_address.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::pages {

PageInfoDialog::PageInfoDialog(const QList<QPair<QString, QString>>& lines, const QString& url,
                               const QString& note, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("page-info-dialog"));
  setWindowTitle(QStringLiteral("Page info"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(browser::page_kit::dialogTitle(QStringLiteral("Page info"), this));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setColumnMinimumWidth(0, 64);
  for (int row = 0; row < lines.size(); ++row) {
    QLabel* label = browser::page_kit::plainLabel(lines[row].first, 13, QFont::Medium, this);
    browser::page_kit::setMuted(label);
    // Top alignment keeps the label beside the first line when the value next to it wraps.
    grid->addWidget(label, row, 0, Qt::AlignTop);
    QLabel* value = browser::page_kit::plainLabel(lines[row].second, 13, QFont::Normal, this);
    value->setObjectName(QStringLiteral("page-info-value"));
    value->setWordWrap(true);
    grid->addWidget(value, row, 1);
  }
  column->addLayout(grid);
  column->addSpacing(8);
  column->addWidget(browser::page_kit::plainLabel(QStringLiteral("Full URL"), 13, QFont::Bold, this));
  // Created empty because editableAddressIn needs the font this label ends up with to decide how
  // to write the address.
  QLabel* full = browser::page_kit::plainLabel(QString(), 13, QFont::Normal, this);
  full->setText(design::editableAddressIn(url, full->font()));
  full->setObjectName(QStringLiteral("page-info-url"));
  full->setWordWrap(true);
  full->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  column->addWidget(full);
  QLabel* why = browser::page_kit::plainLabel(note, 12, QFont::Normal, this);
  why->setWordWrap(true);
  browser::page_kit::setMuted(why);
  column->addWidget(why);
  auto* buttons = new QDialogButtonBox(this);
  // RejectRole makes a click emit rejected(), which is wired to reject(), so the button closes the
  // dialog the same way Escape does.
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("page-info-close"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  setMinimumWidth(420);
  browser::page_kit::dressAsPanel(this);
  close->setFocus(Qt::OtherFocusReason);
}

}  // namespace varnel::pages
