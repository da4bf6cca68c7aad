#include "varnel/browser/widgets/page_kit/varnel_empty_state.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// The 64-pixel circle behind the icon, in the primary colour's faint tint.
class IconCircle : public QWidget {
 public:
  IconCircle(IconPainter icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
    setFixedSize(64, 64);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = page_kit::primary(this);
    tint.setAlphaF(0.1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(rect());
    if (icon_) {
      icon_(painter, QRectF(18, 18, 28, 28), page_kit::primary(this));
    }
  }

 private:
  IconPainter icon_;
};

}  // namespace

VarnelEmptyState::VarnelEmptyState(IconPainter icon, const QString& title, const QString& message,
                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("varnel-empty-state"));
  // Centred by stretches, not by aligning the layout: an aligned layout takes its preferred width, and
  // a message that wraps into more lines there than at the width it was measured for is cut off.
  auto* column = new QVBoxLayout(this);
  column->setSpacing(12);
  column->addStretch(1);
  column->addWidget(new IconCircle(std::move(icon), this), 0, Qt::AlignHCenter);
  QLabel* heading = page_kit::plainLabel(title, 16, QFont::Bold, this);
  heading->setObjectName(QStringLiteral("varnel-empty-state-title"));
  heading->setAlignment(Qt::AlignCenter);
  heading->setWordWrap(true);
  column->addWidget(heading);
  QLabel* body = page_kit::plainLabel(message, 13, QFont::Normal, this);
  body->setObjectName(QStringLiteral("varnel-empty-state-message"));
  body->setAlignment(Qt::AlignCenter);
  body->setWordWrap(true);
  page_kit::setMuted(body);
  column->addWidget(body);
  column->addStretch(1);
}

}  // namespace varnel::browser
