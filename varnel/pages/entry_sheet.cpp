/*
 * Builds the content of an entry's sheet and shows it inside a bottom sheet. The constructor lays
 * out the header and one flat button per tile; `open` wraps the finished widget and wires its
 * lifetime. A click emits `chosen`, which dismisses the bottom sheet, and its `closed` signal then
 * schedules its deletion. The tile's action is queued separately, so it doesn't wait for that
 * chain to finish.
 */
#include "varnel/pages/entry_sheet.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/browser/widgets/site_icon.h"
#include "varnel/pages/library_look.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace varnel::pages {

EntrySheet::EntrySheet(services::FaviconSource* icons, const QString& url, const QString& title,
                       const QString& subtitle, const QList<Tile>& tiles, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("entry-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 12);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(20, 8, 20, 12);
  header->setSpacing(14);
  header->addWidget(new browser::SiteIcon(icons, url, 34, isDarkTheme(this), this), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* heading = browser::page_kit::plainLabel(title, 15, QFont::Bold, this);
  heading->setObjectName(QStringLiteral("entry-sheet-title"));
  heading->setWordWrap(true);
  texts->addWidget(heading);
  QLabel* line = browser::page_kit::plainLabel(subtitle, 12.5, QFont::Normal, this);
  line->setObjectName(QStringLiteral("entry-sheet-subtitle"));
  browser::page_kit::setMuted(line);
  texts->addWidget(line);
  header->addLayout(texts, 1);
  column->addLayout(header);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  column->addWidget(divider);
  for (const Tile& tile : tiles) {
    auto* button = new QPushButton(tile.label, this);
    button->setObjectName(QStringLiteral("entry-sheet-tile"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(design::TextScale::font(this, 14));
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 12px 20px;"));
    const QColor color = tile.destructive ? destructiveColor(this) : browser::page_kit::muted(this);
    // Sized in device pixels but painted in logical ones: at a ratio of 2 the pixmap is 44 by 44,
    // while the glyph is still drawn into a 22 by 22 box.
    QPixmap glyph(QSize(22, 22) * devicePixelRatioF());
    glyph.setDevicePixelRatio(devicePixelRatioF());
    // A new pixmap holds undefined pixels, so it must be cleared before painting.
    glyph.fill(Qt::transparent);
    {
      QPainter painter(&glyph);
      paintLibraryGlyph(painter, tile.glyph, QRectF(0, 0, 22, 22), color);
    }
    button->setIcon(QIcon(glyph));
    button->setIconSize(QSize(22, 22));
    // The glyph already carries the warning colour; the label takes its own from the button's
    // palette.
    if (tile.destructive) {
      QPalette palette = button->palette();
      palette.setColor(QPalette::ButtonText, color);
      button->setPalette(palette);
    }
    // Holds a copy of `run`, because `tiles` is the caller's list and may be gone by the time of a
    // click. The timer is given no context object, so deleting the sheet doesn't cancel the
    // action; whatever the action captures must still be alive then.
    connect(button, &QPushButton::clicked, this, [this, run = tile.run] {
      emit chosen();
      // The sheet goes first; the action runs on the next turn, outside the button's own signal.
      if (run) QTimer::singleShot(0, run);
    });
    column->addWidget(button);
  }
}

void EntrySheet::open(QWidget* screen, EntrySheet* content) {
  auto* sheet = new design::BottomSheet(screen->window(), content);
  sheet->setObjectName(QStringLiteral("entry-bottom-sheet"));
  design::adoptLook(sheet, screen);
  sheet->fitContent();
  QObject::connect(content, &EntrySheet::chosen, sheet, &design::SheetOverlay::dismiss);
  // Deletion is deferred because the sheet is still emitting its own signal here.
  QObject::connect(sheet, &design::SheetOverlay::closed, sheet, &QObject::deleteLater);
  sheet->open();
}

}  // namespace varnel::pages
