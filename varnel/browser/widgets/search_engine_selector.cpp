/*
 * Draws a button for the current search engine and opens a menu to change it. The stored id is
 * read afresh through `currentId_` and resolved by the registry whenever it is needed, so painting
 * and menu building pick up a change made elsewhere, while the tooltip and accessible name wait
 * for `refresh`. A choice in the menu goes out through `choose_` and comes back in through
 * `refresh`. Button and menu rows share one helper for the engine's mark, so they look alike.
 */
#include "varnel/browser/widgets/search_engine_selector.h"

#include "varnel/browser/search_engine_registry.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/icons/engine_logo.h"
#include "varnel_design/kit/themed_menu.h"

#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <optional>

namespace varnel::browser {
namespace {

// The engine's mark, which for the maker's engines is the assistant's mark. A name without a drawing
// falls back to the search glyph, so the button never shows a blank.
void paintEngineIcon(QPainter& painter, const QString& id, const QRectF& box, const QColor& color) {
  const std::optional<design::EngineLogo> logo =
      design::engineLogoForAsset(SearchEngineSelectorButton::getEngineAsset(id));
  if (!logo) {
    design::paintBrowserSymbol(painter, design::BrowserSymbol::search, box, color);
    return;
  }
  design::paintEngineLogo(painter, *logo, box);
}

QIcon engineMenuIcon(const QString& id, const QColor& color) {
  // 44 device pixels at a ratio of 2 make 22 logical ones, the box drawn into below. The ratio has
  // to be set before the painter opens, or the mark would fill only a quarter of the pixmap.
  QPixmap pixmap(44, 44);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintEngineIcon(painter, id, QRectF(0, 0, 22, 22), color);
  return QIcon(pixmap);
}

}  // namespace

SearchEngineSelectorButton::SearchEngineSelectorButton(Options options, std::function<QString()> currentId,
                                                       std::function<void(const QString&)> choose,
                                                       QWidget* parent)
    : QWidget(parent), options_(options), currentId_(std::move(currentId)), choose_(std::move(choose)) {
  setCursor(Qt::PointingHandCursor);
  // A click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  // Calls `currentId_` at once, so that callback must already work while the button is being
  // constructed.
  refresh();
}

QString SearchEngineSelectorButton::getEngineAsset(const QString& id) {
  // The rules look for a part of the id, so " DuckDuckGo " becomes "duckduckgo" and matches
  // "duck". Their order decides when an id holds two of the words.
  const QString key = id.trimmed().toLower();
  if (key.contains(QStringLiteral("olvek")) || key.contains(QStringLiteral("varnel")))
    return QStringLiteral("assets/icons/olvek_ai.png");
  if (key.contains(QStringLiteral("brave"))) return QStringLiteral("assets/icons/brave.png");
  if (key.contains(QStringLiteral("duck"))) return QStringLiteral("assets/icons/duckduckgo.png");
  if (key.contains(QStringLiteral("bing"))) return QStringLiteral("assets/icons/bing.png");
  // An id that no rule matches, the empty one included, ends up here.
  return QStringLiteral("assets/icons/google.png");
}

QString SearchEngineSelectorButton::shownAsset() const {
  return options_.showEngineIcon ? getEngineAsset(SearchEngineRegistry::resolve(currentId_()).id) : QString();
}

void SearchEngineSelectorButton::refresh() {
  const SearchEngine& engine = SearchEngineRegistry::resolve(currentId_());
  setToolTip(QStringLiteral("Search engine: ") + engine.name);
  setAccessibleName(toolTip());
  updateGeometry();
  update();
}

// With the default size 23 and padding 4 this gives 31 by 31; the arrow adds a gap of 8 and its
// own 17, so 56 by 31. A fractional size is cut to whole pixels.
QSize SearchEngineSelectorButton::sizeHint() const {
  const int icon = static_cast<int>(options_.size);
  const int width = icon + (options_.showArrow ? 8 + 17 : 0);
  return QSize(width + options_.padding.left() + options_.padding.right(),
               icon + options_.padding.top() + options_.padding.bottom());
}

void SearchEngineSelectorButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = design::ambientIconColor(this);
  const double size = options_.size;
  const QSizeF content = QSizeF(sizeHint()) - QSizeF(options_.padding.left() + options_.padding.right(),
                                                     options_.padding.top() + options_.padding.bottom());
  // Centres icon and arrow as one group when the layout gives more room than the hint: at 100 wide
  // with the default size and an arrow the content is 48, so the icon starts at 26 and the arrow
  // at 57.
  const QPointF origin((width() - content.width()) / 2, (height() - size) / 2);
  const QRectF iconBox(origin, QSizeF(size, size));
  if (options_.showEngineIcon) {
    paintEngineIcon(painter, SearchEngineRegistry::resolve(currentId_()).id, iconBox, color);
  } else {
    design::paintBrowserSymbol(painter, design::BrowserSymbol::search, iconBox, color);
  }
  if (options_.showArrow) {
    design::paintBrowserSymbol(painter, design::BrowserSymbol::chevron,
                               QRectF(origin.x() + size + 8, (height() - 17) / 2.0, 17, 17), color);
  }
}

// The menu deletes itself on closing, so build a new one for each opening and keep no plain
// pointer to it. One that is never shown lives until the button, its parent, goes.
QMenu* SearchEngineSelectorButton::buildMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("search-engine-menu"));
  design::applyMenuLook(menu, this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Rows are compared with the resolved id, not the stored string, so the tick falls on the engine
  // the button stands for.
  const QString selected = SearchEngineRegistry::resolve(currentId_()).id;
  const QColor color = design::ambientIconColor(this);
  for (const SearchEngine& engine : SearchEngineRegistry::engines()) {
    const std::optional<QString> note = SearchEngineRegistry::availabilityNote(engine);
    QAction* action = menu->addAction(engineMenuIcon(engine.id, color),
                                      note ? engine.name + QStringLiteral(" (") + *note + u')' : engine.name);
    action->setData(engine.id);
    action->setCheckable(true);
    action->setChecked(engine.id == selected);
    QFont font = menu->font();
    font.setWeight(engine.id == selected ? QFont::Bold : QFont::Medium);
    action->setFont(font);
    // The id is captured by value because the action outlives the loop. `choose_` must have stored
    // it by the time it returns, since `refresh` reads it back for the tooltip. Picking the ticked
    // row stores the same id again.
    connect(action, &QAction::triggered, this, [this, id = engine.id] {
      choose_(id);
      refresh();
    });
  }
  return menu;
}

void SearchEngineSelectorButton::mousePressEvent(QMouseEvent* event) {
  // Other buttons do nothing here, and the event stays accepted, so it does not climb to the
  // parent.
  if (event->button() != Qt::LeftButton) return;
  design::popUpBeside(buildMenu(), this);
}

}  // namespace varnel::browser
