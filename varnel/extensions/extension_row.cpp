/*
 * Shows one extension as a card with a switch and an options menu, and passes on what the user
 * asks for as signals. The row works from its own copy of the extension and changes no list
 * itself: the switch leads to enabledChanged, the menu entries to detailsRequested and
 * removeRequested, and the owner acts on them. ExtensionsPage answers a changed list with new
 * rows, so a row has no way to take in a new state.
 */
#include "varnel/extensions/extension_row.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/varnel_meta_row.h"
#include "varnel/extensions/extension_icon_badge.h"
#include "varnel/extensions/extension_page_rules.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"
#include "varnel_design/kit/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>

namespace varnel::extensions {

namespace {

// The small "Built in" pill.
class Chip : public QLabel {
 public:
  Chip(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("extension-built-in-chip"));
    setTextFormat(Qt::PlainText);
    setFont(design::TextScale::font(this, 11, QFont::DemiBold));
    setContentsMargins(8, 2, 8, 2);
    // Fixed both ways, so the pill stays as large as its text while the name takes the spare
    // width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = browser::page_kit::primary(this);
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // A radius of half the height makes the ends full half circles: 20 high gives 10.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // The tint has to be finished before QLabel opens a painter of its own for the text.
    painter.end();
    QLabel::paintEvent(event);
  }
};

// The row's menu; its "Remove" entry is drawn in the error colour.
class RowMenu : public QMenu {
 public:
  RowMenu(QColor danger, QWidget* parent) : QMenu(parent), danger_(std::move(danger)) {}

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
    // The base class fills in the option first; the other way round, it could overwrite the
    // colours set below.
    QMenu::initStyleOption(option, action);
    // The entry is known by the data optionsMenu() gives it, not by its label, so the label can be
    // reworded without losing the colour.
    if (action->data().toString() != u"remove") return;
    // Which role colours a menu entry's text depends on the style, so all three are set.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
      option->palette.setColor(role, danger_);
    }
  }

 private:
  QColor danger_;
};

// A named function in the form VarnelMetaRow takes for its icon, which is how the constructor
// passes it.
void paintGlobe(QPainter& painter, const QRectF& box, const QColor& color) {
  design::paintChromeGlyph(painter, design::ChromeGlyph::globe, box, color);
}

}  // namespace

ExtensionRow::ExtensionRow(const VarnelExtension& extension, QWidget* parent)
    : QWidget(parent), extension_(extension) {
  setObjectName(QStringLiteral("extension-row"));
  // Refers to the row's own copy, which lives as long as the row, and not to the argument.
  const ExtensionManifest& manifest = extension_.manifest;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 10, 14);
  row->setSpacing(14);
  row->addWidget(new ExtensionIconBadge(manifest.icon, 40, this), 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* firstLine = new QHBoxLayout;
  firstLine->setSpacing(8);
  auto* name = new design::ElidedLabel(manifest.name, 1, this);
  name->setObjectName(QStringLiteral("extension-name"));
  name->setFont(design::TextScale::font(this, 15, QFont::Bold));
  // The stretch gives the name whatever width the version and the chip leave over.
  firstLine->addWidget(name, 1);
  QLabel* version =
      browser::page_kit::plainLabel(QStringLiteral("v") + manifest.version, 12, QFont::Normal, this);
  version->setObjectName(QStringLiteral("extension-version"));
  browser::page_kit::setMuted(version);
  firstLine->addWidget(version);
  if (manifest.builtIn) firstLine->addWidget(new Chip(QStringLiteral("Built in"), this));
  texts->addLayout(firstLine);
  QLabel* description = browser::page_kit::plainLabel(manifest.description, 13, QFont::Normal, this);
  description->setObjectName(QStringLiteral("extension-description"));
  description->setWordWrap(true);
  texts->addWidget(description);
  auto* meta = new browser::VarnelMetaRow(ExtensionPageRules::metaParts(manifest), paintGlobe, this);
  meta->setObjectName(QStringLiteral("extension-meta"));
  texts->addWidget(meta);
  row->addLayout(texts, 1);

  auto* controls = new QVBoxLayout;
  controls->setSpacing(4);
  toggle_ = new design::ToggleSwitch(this);
  toggle_->setObjectName(QStringLiteral("extension-switch"));
  toggle_->setAccessibleName(manifest.name);
  // Set before the signal is connected. In the other order, building a row for an enabled
  // extension would emit enabledChanged as if the user had switched it.
  toggle_->setChecked(extension_.enabled);
  connect(toggle_, &QAbstractButton::toggled, this, &ExtensionRow::enabledChanged);
  controls->addWidget(toggle_, 0, Qt::AlignHCenter);
  auto* more = new design::IconButton(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintChromeGlyph(painter, design::ChromeGlyph::moreVertical, box, color);
      },
      QStringLiteral("Extension options"), {36, 36}, this);
  more->setObjectName(QStringLiteral("extension-options"));
  connect(more, &QAbstractButton::clicked, this, [this, more] { design::popUpBeside(optionsMenu(), more); });
  controls->addWidget(more, 0, Qt::AlignHCenter);
  controls->addStretch(1);
  row->addLayout(controls);
}

QMenu* ExtensionRow::optionsMenu() {
  auto* menu = new RowMenu(browser::page_kit::error(this), this);
  menu->setObjectName(QStringLiteral("extension-options-menu"));
  // The menu deletes itself on closing; without this, each opening would leave another hidden menu
  // behind as a child of the row.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  design::applyMenuLook(menu, this);
  QAction* details = menu->addAction(QStringLiteral("Details & permissions"));
  details->setData(QStringLiteral("details"));
  connect(details, &QAction::triggered, this, &ExtensionRow::detailsRequested);
  // Built-in extensions get no such entry, so their menu cannot ask for removal.
  if (!extension_.manifest.builtIn) {
    QAction* remove = menu->addAction(QStringLiteral("Remove"));
    remove->setData(QStringLiteral("remove"));
    connect(remove, &QAction::triggered, this, &ExtensionRow::removeRequested);
  }
  return menu;
}

QString ExtensionRow::meta() const {
  // Found by the object name the constructor sets, so the two strings must stay the same or the
  // text comes back empty.
  const auto* row = findChild<browser::VarnelMetaRow*>(QStringLiteral("extension-meta"));
  return row ? row->text() : QString();
}

// Only the card's surface is painted here; the child widgets draw themselves on top of it.
void ExtensionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  browser::page_kit::paintOutlinedSurface(painter, this, 16, 0.8);
}

}  // namespace varnel::extensions
