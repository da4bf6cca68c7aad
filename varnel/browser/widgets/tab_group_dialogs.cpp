/*
 * Builds two small dialogs for tab groups, one to pick a group for a tab and one to name a new
 * group. In the first, a click on a row goes through choose(), which records the row's value and
 * accepts the dialog. In the second, each edit of the field refreshes the trimmed name and the
 * Create button, and both Enter and the button end in submit(). Cancel rejects either dialog
 * without passing through these methods.
 */
#include "varnel/browser/widgets/tab_group_dialogs.h"

#include "varnel/browser/widgets/menu_glyphs.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel::browser {

namespace {

constexpr int kListWidth = 320;

// Paints at 40 pixels, twice the size rowButton() shows, which leaves detail for denser screens.
QIcon glyphIcon(const std::function<void(QPainter&, const QRectF&, const QColor&)>& paint,
                const QColor& color) {
  QPixmap pixmap(40, 40);
  // A new pixmap's contents are undefined, so it is cleared before the glyph is painted over it.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paint(painter, QRectF(0, 0, 40, 40), color);
  return QIcon(pixmap);
}

QPushButton* rowButton(const QString& text, const QIcon& icon, QWidget* parent) {
  auto* row = new QPushButton(icon, text, parent);
  row->setFlat(true);
  row->setIconSize(QSize(20, 20));
  row->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 12px;"));
  // A push button in a dialog is auto-default unless told otherwise, and could then become the one
  // Enter presses.
  row->setAutoDefault(false);
  return row;
}

}  // namespace

// Lists the groups in the order given, followed by the row for a new group, which is there even
// when `groups` is empty.
AddToGroupDialog::AddToGroupDialog(const QList<TabGroup>& groups,
                                   const std::optional<QString>& currentGroupId, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("add-to-group-dialog"));
  setWindowTitle(QStringLiteral("Add tab to group"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(page_kit::dialogTitle(windowTitle(), this));

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list widen with the scroll area, so the rows fill its whole width.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The keys go from row to row, starting at the first, rather than to the list around them.
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  const QColor ink = palette().color(QPalette::WindowText);
  const QIcon folder = glyphIcon([](QPainter& p, const QRectF& box,
                                    const QColor& color) { paintMenuGlyph(p, MenuGlyph::group, box, color); },
                                 ink);
  for (const TabGroup& group : groups) {
    // An empty optional equals no id, so a tab in no group leaves every row without a tick.
    const bool current = currentGroupId == group.id;
    // Group names are the user's text: a button shows them as they are.
    const QString name = design::plainButtonText(group.name);
    auto* row = rowButton(current ? name + QStringLiteral("  \u2713") : name, folder, list);
    row->setObjectName(QStringLiteral("group-row"));
    // The accessible name is the group's own name, without the tick or the changes made for
    // display on a button.
    row->setAccessibleName(group.name);
    // The id is copied into the handler, because the click comes long after the loop's reference
    // to the group has ended.
    connect(row, &QPushButton::clicked, this, [this, id = group.id] { choose(id); });
    rows->addWidget(row);
  }
  auto* newGroup = rowButton(QStringLiteral("New group"),
                             glyphIcon(
                                 [](QPainter& p, const QRectF& box, const QColor& color) {
                                   design::paintBrowserSymbol(p, design::BrowserSymbol::plus, box, color);
                                 },
                                 ink),
                             list);
  newGroup->setObjectName(QStringLiteral("new-group-row"));
  // Takes the same path as the group rows, so chosen_ holds either a group's id or kNewGroup once
  // a row was clicked.
  connect(newGroup, &QPushButton::clicked, this, [this] { choose(kNewGroup); });
  rows->addWidget(newGroup);
  // Takes up the spare height, so that a few rows stay together at the top instead of spreading
  // over the list.
  rows->addStretch(1);
  scroll->setWidget(list);
  // The list grows with its longest name at the user's text size, so a group's whole name shows, with room
  // for the scroll bar a long list of groups brings.
  scroll->setMinimumWidth(
      std::max(kListWidth, list->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width()));
  column->addWidget(scroll);

  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(cancel);
  column->addLayout(actions);
  page_kit::dressAsPanel(this);
  // Item 0 is the first group's row or, with no groups, the new group row; it is never the
  // stretch, which has no widget and would give null here.
  rows->itemAt(0)->widget()->setFocus(Qt::OtherFocusReason);
}

void AddToGroupDialog::choose(const QString& value) {
  // Stored before accept(), which signals the result at once, so that whoever handles it finds the
  // choice in place.
  chosen_ = value;
  accept();
}

// The field starts empty and Create disabled; the two are kept in step from the first edit on,
// through pending_.
NewTabGroupDialog::NewTabGroupDialog(QWidget* parent)
    : QDialog(parent), field_(new QLineEdit(this)), create_(new QPushButton(QStringLiteral("Create"), this)) {
  setObjectName(QStringLiteral("new-tab-group-dialog"));
  setWindowTitle(QStringLiteral("New tab group"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(page_kit::dialogTitle(windowTitle(), this));
  auto* label = new QLabel(QStringLiteral("Group name"), this);
  label->setBuddy(field_);
  column->addWidget(label);
  field_->setObjectName(QStringLiteral("group-name"));
  field_->setPlaceholderText(QStringLiteral("Group name"));
  field_->setAccessibleName(QStringLiteral("Group name"));
  // The limit counts what is typed, spaces at the ends included, since trimming happens only
  // afterwards.
  field_->setMaxLength(kMaxName);
  column->addWidget(field_);
  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Keeps Cancel from taking over as the default button when it gets the focus; Create holds that
  // role.
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(cancel);
  create_->setObjectName(QStringLiteral("create-group"));
  create_->setAutoDefault(false);
  // The filled action of the panel; Enter in the field has already created the group by then.
  create_->setDefault(true);
  create_->setEnabled(false);
  connect(create_, &QPushButton::clicked, this, &NewTabGroupDialog::submit);
  actions->addWidget(create_);
  column->addLayout(actions);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Typing "  Work " makes the pending name "Work", while spaces alone make it empty and disable
    // Create.
    pending_ = text.trimmed();
    create_->setEnabled(!pending_.isEmpty());
  });
  connect(field_, &QLineEdit::returnPressed, this, &NewTabGroupDialog::submit);
  page_kit::dressAsPanel(this);
  field_->setFocus(Qt::OtherFocusReason);
}

void NewTabGroupDialog::submit() {
  // Enter in the field arrives here even while Create is disabled, so the name is checked again;
  // with a blank one the dialog simply stays open.
  if (!pending_.isEmpty()) accept();
}

}  // namespace varnel::browser
