/*
 * Paints a filled pill and lays a magnifier and a frameless, see-through line edit on it, so that
 * they look like one field. Each change of the line edit's text goes to the callback given at
 * construction. Focus given to the outer widget passes on to the line edit.
 */
#include "varnel/browser/widgets/page_kit/varnel_search_field.h"

#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace varnel::browser {

namespace {

// The 40-pixel pill the field sits in.
class Pill : public QWidget {
 public:
  explicit Pill(QWidget* parent) : QWidget(parent) { setFixedHeight(40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    // The radius is half the fixed height, 20 of 40, which makes the ends half circles; a new
    // height needs a new radius.
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
  }
};

}  // namespace

VarnelSearchField::VarnelSearchField(const QString& hint, std::function<void(const QString&)> onChanged,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("varnel-search-field"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(16, 4, 16, 8);
  auto* pill = new Pill(this);
  outer->addWidget(pill);
  auto* row = new QHBoxLayout(pill);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(8);
  row->addWidget(new design::BrowserIcon(design::BrowserSymbol::search, 18, std::nullopt, pill));
  field_ = new QLineEdit(pill);
  field_->setObjectName(QStringLiteral("varnel-search-field-input"));
  field_->setPlaceholderText(hint);
  field_->setFrame(false);
  design::useKitTextMenu(field_);
  field_->setClearButtonEnabled(false);
  field_->setFont(design::TextScale::font(this, 14));
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette transparent = field_->palette();
  // With its own Base colour the line edit would paint a rectangle over the pill. Only this role
  // changes, as the palette starts as a copy of the field's.
  transparent.setColor(QPalette::Base, Qt::transparent);
  field_->setPalette(transparent);
  row->addWidget(field_, 1);
  setFocusProxy(field_);
  // textChanged fires for a setText from code too, so a caller that sets the text through field()
  // hears of it as well. An empty callback is allowed.
  connect(field_, &QLineEdit::textChanged, this, [onChanged = std::move(onChanged)](const QString& text) {
    if (onChanged) onChanged(text);
  });
}

}  // namespace varnel::browser
