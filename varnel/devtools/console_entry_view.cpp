/*
 * Builds the row for one console message and keeps the message alive through its shared pointer.
 * lookFor() maps the level to a colour, a symbol and whether the row is tinted; the constructor
 * uses the first two at once and stores colour and tint for paintEvent().
 */
#include "varnel/devtools/console_entry_view.h"

#include "varnel/devtools/devtools_button.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel_design/kit/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::devtools {

namespace {

struct LevelLook {
  QColor accent;
  DevToolsGlyph glyph;
  bool tinted;
};

// Levels are compared as exact strings. An unknown level falls through to a muted circle without
// tint, so a new one still gets a row.
LevelLook lookFor(const QString& level, const QWidget* widget) {
  if (level == u"error") return {kit::errorColor(widget), DevToolsGlyph::errorOutline, true};
  if (level == u"warn") {
    return {kit::isDark(widget) ? QColor(0xFFFFD54F) : QColor(0xFFEF6C00), DevToolsGlyph::warning, true};
  }
  if (level == u"info") return {kit::accent(widget), DevToolsGlyph::circleOutline, false};
  if (level == u"input") return {kit::muted(widget), DevToolsGlyph::chevronRight, false};
  if (level == u"result") return {kit::muted(widget), DevToolsGlyph::resultArrow, false};
  return {kit::muted(widget), DevToolsGlyph::circleOutline, false};
}

}  // namespace

ConsoleEntryView::ConsoleEntryView(ConsoleMessagePtr message, const PanelServices& services, QWidget* parent)
    : QWidget(parent), message_(std::move(message)) {
  setObjectName(QStringLiteral("console-entry-") + message_->level);
  const LevelLook look = lookFor(message_->level, parent);
  tinted_ = look.tinted;
  accent_ = look.accent;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 4, 6, 4);
  column->setSpacing(0);
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  row->addWidget(kit::glyphIcon(look.glyph, 16, this, look.accent), 0, Qt::AlignTop);
  QLabel* text = kit::selectableLabel(message_->text, kit::mono(this, 12.5), this);
  text->setObjectName(QStringLiteral("console-entry-text"));
  row->addWidget(text, 1);
  // The lambda holds copies of the callback and the text, not a reference to services, which is
  // only borrowed for the constructor call.
  auto* copy = kit::glyphButton(
      DevToolsGlyph::copy, QStringLiteral("Copy message"),
      [copyText = services.copyText, line = message_->text] { copyText(line); }, this, 24, 14);
  row->addWidget(copy, 0, Qt::AlignTop);
  column->addLayout(row);
  if (message_->level == u"error") {
    auto* ask =
        new DevToolsButton(DevToolsButton::Look::text, std::nullopt, QStringLiteral("Ask Olvek"), this);
    ask->setObjectName(QStringLiteral("console-entry-ask"));
    // Hands over the fixed prompt only; the text of this error is not part of it.
    connect(ask, &QAbstractButton::clicked, this, [askAi = services.askAi] { askAi(kErrorPrompt); });
    column->addWidget(ask, 0, Qt::AlignLeft);
  }
}

void ConsoleEntryView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (tinted_) painter.fillRect(rect(), kit::tint(accent_, 0.06));
  // The separator is the last pixel row of the view, painted after the tint so that it is not
  // covered.
  painter.fillRect(QRect(0, height() - 1, width(), 1), kit::tint(kit::outline(this), 0.6));
}

}  // namespace varnel::devtools
