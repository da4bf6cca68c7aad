/*
 * Builds a page as a title bar over one centred column that holds a header row and the caller's
 * body. The constructor makes the widgets once; relayout then decides from the current sizes how
 * wide the column is, whether the header shows and whether the title is centred. It runs at the
 * end of construction and again on each resize and show, with the limits taken from PageKitRules.
 */
#include "varnel/browser/widgets/page_kit/browser_page_scaffold.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/page_kit_rules.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// The 38-pixel tile of the primary colour at 8 % with the 21-pixel icon.
class IconTile : public QWidget {
 public:
  IconTile(IconPainter icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
    setFixedSize(38, 38);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = page_kit::primary(this);
    tint.setAlphaF(0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 11, 11);
    // Without an icon the tile is still painted, just empty. The inset centres the icon: 8.5 + 21
    // + 8.5 = 38.
    if (icon_) {
      icon_(painter, QRectF(8.5, 8.5, 21, 21), page_kit::primary(this));
    }
  }

 private:
  IconPainter icon_;
};

}  // namespace

BrowserPageScaffold::BrowserPageScaffold(const QString& title, const QString& subtitle, IconPainter icon,
                                         QWidget* body, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent), subtitle_(subtitle), body_(body) {
  setObjectName(QStringLiteral("browser-page-scaffold"));
  setAutoFillBackground(true);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  titleBar_ = new VarnelPageHeader(title, actions, this);
  page->addWidget(titleBar_);

  auto* centring = new QHBoxLayout;
  centring->setContentsMargins(0, 0, 0, 0);
  column_ = new QWidget(this);
  column_->setMaximumWidth(PageKitRules::kColumnMaxWidth);
  centring->addWidget(column_, 1, Qt::AlignHCenter);
  page->addLayout(centring, 1);

  auto* columnLayout = new QVBoxLayout(column_);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(0);
  header_ = new QWidget(column_);
  header_->setObjectName(QStringLiteral("browser-page-scaffold-header"));
  headerLayout_ = new QHBoxLayout(header_);
  headerLayout_->setSpacing(14);
  headerLayout_->addWidget(new IconTile(std::move(icon), header_), 0, Qt::AlignTop);
  QLabel* note = page_kit::plainLabel(subtitle, 14, QFont::Normal, header_);
  note->setObjectName(QStringLiteral("browser-page-scaffold-subtitle"));
  note->setWordWrap(true);
  page_kit::setMuted(note);
  headerLayout_->addWidget(note, 1);
  columnLayout->addWidget(header_);
  // The column takes the body over as its child, so body must not be null and is deleted with the
  // page.
  body->setParent(column_);
  columnLayout->addWidget(body, 1);
  // Comes last, as it uses the title bar, column and header made above.
  relayout();
}

void BrowserPageScaffold::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void BrowserPageScaffold::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The page may have been put into another window since its last resize, and the title's place
  // depends on the window's width.
  relayout();
}

void BrowserPageScaffold::relayout() {
  const int windowWidth = window() ? window()->width() : width();
  titleBar_->setTitleCentred(PageKitRules::centresScaffoldTitle(windowWidth));
  // The column takes the page's width up to its limit.
  const int columnWidth = std::min(width(), PageKitRules::kColumnMaxWidth);
  // The centring layout aligns the column and so would not stretch it; the fixed width does that.
  // With the limit at 1040, a page 1400 wide gets a column of 1040 and one 800 wide gets 800.
  column_->setFixedWidth(columnWidth);
  const int available = height() - titleBar_->height();
  // A hidden header takes no room in the layout, so its height goes to the body.
  header_->setVisible(PageKitRules::showsScaffoldHeader(available, subtitle_));
  headerLayout_->setContentsMargins(PageKitRules::scaffoldHeaderInsets(columnWidth));
}

}  // namespace varnel::browser
