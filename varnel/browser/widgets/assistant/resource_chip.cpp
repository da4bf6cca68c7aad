/*
 * Builds a clickable pill from child widgets: icons or a link symbol, the label, the entry count
 * and a chevron. The button paints only its outlined background, while the children show the
 * content and let mouse events through to it. The content is fixed at construction, so a different
 * list needs a new chip.
 */
#include "varnel/browser/widgets/assistant/resource_chip.h"

#include "varnel/browser/widgets/assistant/answer_resources.h"
#include "varnel/browser/widgets/assistant/source_favicon.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace varnel::browser {

ResourceChip::ResourceChip(const QString& label, const QList<AISource>& items, bool sources, bool isPrivate,
                           services::FaviconSource* favicons, QWidget* parent)
    : QAbstractButton(parent) {
  setObjectName(QStringLiteral("answer-") + label.toLower());
  // The button's own text is not painted here, since paintEvent does not draw it; the label child
  // below shows it.
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 5, 10, 5);
  row->setSpacing(0);
  if (sources) {
    // Shorter lists show fewer icons, while the count further on still gives the full number of
    // entries.
    const int shown = static_cast<int>(std::min<qsizetype>(3, items.size()));
    auto* strip = new QWidget(this);
    // Each icon starts 13 px after the one before, and the last has 22 px to itself: three icons
    // start at 0, 13 and 26, and the strip is 26 + 22 = 48 wide. The strip has no layout, so the
    // icons are placed by hand.
    strip->setFixedSize(13 * shown + 9, 22);
    for (int i = 0; i < shown; ++i) {
      const AISource& source = items.at(i);
      auto* icon = new SourceFavicon(favicons, source.url, sourceDisplayDomain(source), isPrivate, strip);
      icon->move(13 * i, 0);
    }
    row->addWidget(strip);
  } else {
    row->addWidget(new design::BrowserIcon(design::BrowserSymbol::link, 16, std::nullopt, this));
  }
  row->addSpacing(7);
  row->addWidget(page_kit::plainLabel(label, 12.5, QFont::DemiBold, this));
  row->addSpacing(6);
  QLabel* count = page_kit::plainLabel(QString::number(items.size()), 12, QFont::Normal, this);
  count->setObjectName(QStringLiteral("answer-chip-count"));
  page_kit::setMuted(count);
  row->addWidget(count);
  row->addSpacing(4);
  auto* chevron = new design::BrowserIcon(design::BrowserSymbol::chevron, 12, page_kit::muted(this), this);
  chevron->setObjectName(QStringLiteral("answer-chip-chevron"));
  row->addWidget(chevron);
  // Must follow the creation of the last child, as it reaches only those that exist by now.
  // Without it a child under the pointer could take the press meant for the button.
  for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ResourceChip::sizeHint() const { return layout()->sizeHint(); }

void ResourceChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Half the height as radius makes the ends fully round; the stronger value under the pointer is
  // the hover feedback.
  page_kit::paintOutlinedSurface(painter, this, height() / 2.0, underMouse() ? 0.9 : 0.5);
}

}  // namespace varnel::browser
