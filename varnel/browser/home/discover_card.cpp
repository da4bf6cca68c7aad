/*
 * Shows the Discover card on the home page and builds its header and body anew whenever the
 * switch, the feed or the width changes. Changes go through scheduleRebuild, which gathers them
 * into one rebuild on a later turn of the event loop. The rebuild reads both providers into
 * content_ first, and the header and body are then built from that one snapshot. The buttons do
 * not touch the widgets themselves: they act on the providers, whose listeners bring the card up
 * to date. Thumbnails load on their own and repaint when their picture arrives.
 */
#include "varnel/browser/home/discover_card.h"

#include "foundation/async/lifetime.h"
#include "foundation/async/spawn.h"
#include "foundation/provider_container.h"
#include "foundation/time.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/browser/home/home_glyphs.h"
#include "varnel/browser/home/home_look.h"
#include "varnel/browser/home/news_thumbnails.h"
#include "varnel/services/news_feed_providers.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace varnel::browser {

namespace {

// Labels take their colour from the widget's look when they are built, so a change of look reaches
// them only through a rebuild, which refreshLook asks for.
QColor muted(const QWidget* widget) { return homeIsDark(widget) ? QColor(0xFFA1A1AA) : QColor(0xFF6B6B74); }

QColor ink(const QWidget* widget) { return homeIsDark(widget) ? QColor(0xFFF4F4F6) : QColor(0xFF141416); }

// Outside text as plain text, in the card's ink unless the caller colours it.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // By default QLabel guesses the format, and a headline that contains tags would be rendered as
  // rich text.
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(ink(parent).name()));
  return label;
}

// A story row: the whole row opens the article.
class StoryRow : public QFrame {
 public:
  StoryRow(std::function<void()> open, QWidget* parent) : QFrame(parent), open_(std::move(open)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on the release and only inside the row, so a press can be called off by dragging out of
  // the row before letting go.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      open_();
    }
  }

 private:
  std::function<void()> open_;
};

// One home glyph in a square box.
class GlyphBox : public QWidget {
 public:
  GlyphBox(HomeGlyph glyph, QColor color, int size, QWidget* parent)
      : QWidget(parent), glyph_(glyph), color_(color) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintHomeGlyph(painter, glyph_, QRectF(rect()), color_);
  }

 private:
  HomeGlyph glyph_;
  QColor color_;
};

}  // namespace

// Without an address the placeholder stays for good. A cached picture is set at once, so a rebuilt
// row shows it from its first paint; in both cases settled() is not emitted, as only load() does
// that.
NewsThumbnail::NewsThumbnail(const std::optional<QString>& url, int edge, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("discover-thumbnail"));
  setFixedSize(edge, edge);
  setAccessibleName(QString());
  if (!url) {
    return;
  }
  if (const auto cached = NewsThumbnails::shared().cached(*url)) {
    image_ = *cached;
    return;
  }
  foundation::spawn(load(*url), QStringLiteral("news thumbnail"));
}

// Takes the address by value: the coroutine keeps its own copy, which stays valid across the wait
// after the constructor has returned. An empty result leaves the placeholder but still emits
// settled().
QCoro::Task<void> NewsThumbnail::load(QString url) {
  const QPointer<NewsThumbnail> self(this);
  const std::optional<QImage> image = co_await NewsThumbnails::shared().load(url);
  // A rebuild can delete the row during the wait. The QPointer is null then, and touching image_
  // or emitting would use a destroyed widget.
  if (!self) {
    co_return;
  }
  if (image) {
    image_ = *image;
    update();
  }
  emit settled();
}

void NewsThumbnail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 12, 12);
  // Set before either branch, so the picture and the placeholder get the same rounded corners.
  painter.setClipPath(clip);
  if (!image_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), image_);
    return;
  }
  const bool dark = homeIsDark(this);
  painter.fillRect(rect(), dark ? QColor(0xFF26262B) : QColor(0xFFEDEBFF));
  // At an edge of 94 the glyph is 33.84 wide with 30.08 left free on each side.
  const double glyph = width() * 0.36;
  paintHomeGlyph(painter, HomeGlyph::article,
                 QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph),
                 dark ? QColor(0xFF9287FF) : QColor(0xFF5748FF));
}

DiscoverCard::DiscoverCard(foundation::ProviderContainer& container,
                           std::function<void(const QString&)> openUrl, QWidget* parent)
    : QFrame(parent),
      container_(container),
      openUrl_(std::move(openUrl)),
      layout_(new QVBoxLayout(this)),
      menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("discover-card"));
  layout_->setContentsMargins(20, 16, 20, 16);
  layout_->setSpacing(10);
  menu_->setObjectName(QStringLiteral("discover-settings-menu"));
  design::applyMenuLook(menu_, this);
  enabled_ = container_.listen(services::liveTrendsEnabledProvider,
                               [this](const foundation::AsyncValue<bool>&) { scheduleRebuild(); });
  feed_ = container_.listen(
      services::trendingSearchesProvider,
      [this](const foundation::AsyncValue<std::optional<services::TrendingFeed>>&) { scheduleRebuild(); });
  // Called directly instead of through scheduleRebuild, so the card has its content when the
  // constructor returns. It needs layout_ and menu_, which the initializer list has created.
  rebuild();
}

// The subscriptions end first, so this card no longer counts as a listener when the feed provider
// is checked for use. A container that is already disposed is left alone.
DiscoverCard::~DiscoverCard() {
  enabled_.cancel();
  feed_.cancel();
  if (!container_.isDisposed()) {
    container_.disposeIfUnused(services::trendingSearchesProvider);
  }
}

// The width decides the headline size (16 or 15) and the thumbnail edge (94 or 76), both fixed
// when a row is built, hence the rebuild. Repeated calls with the same value cost nothing.
void DiscoverCard::setWide(bool wide) {
  if (wide != wide_) {
    wide_ = wide;
    scheduleRebuild();
  }
}

void DiscoverCard::refreshNews() { services::refreshTrendingSearches(container_); }

void DiscoverCard::retry() { container_.invalidate(services::trendingSearchesProvider); }

QCoro::Task<void> DiscoverCard::setTrends(bool on) {
  const QPointer<DiscoverCard> self(this);
  foundation::ProviderContainer* container = &container_;
  co_await services::storeLiveTrendsEnabled(container->read(app::preferenceSourceProvider), on);
  // The card may be gone or the container disposed after the wait. Storing has ended by then, so
  // only the fresh read is skipped.
  if (!self || container->isDisposed()) {
    co_return;
  }
  // Has to follow the store: invalidated earlier, the provider could read the old value again.
  container->invalidate(services::liveTrendsEnabledProvider);
  if (!on) {
    container->read(services::trendingSearchesServiceProvider)->invalidate();
  }
}

// Several calls before the event loop turns, such as a switch change and a feed change together,
// lead to a single rebuild, because the flag stays set until the timer fires.
void DiscoverCard::scheduleRebuild() {
  // Provider changes can arrive from inside a press on one of the card's own buttons: rebuild after it.
  if (rebuildPending_) {
    return;
  }
  rebuildPending_ = true;
  // With the card as context object, Qt drops the call if the card is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so a change reported while it runs is scheduled again instead of
    // being lost.
    rebuildPending_ = false;
    rebuild();
  });
}

void DiscoverCard::rebuild() {
  content_ = DiscoverCardContent::of(container_.read(services::liveTrendsEnabledProvider),
                                     container_.read(services::trendingSearchesProvider));
  // Both are null on the first call, and body_ also after headerOnly. The fill methods below must
  // set both again, even if only to null; a pointer left over would be used after its widget's
  // deletion on the next rebuild.
  for (QWidget* old : {header_, body_}) {
    if (old) {
      layout_->removeWidget(old);
      old->deleteLater();
    }
  }
  const bool dark = homeIsDark(this);
  // The id selector keeps the background and border on the card itself; without it the child
  // widgets would inherit them.
  setStyleSheet(
      QStringLiteral("#discover-card { background: %1; border: 1px solid %2; border-radius: 18px; }")
          .arg(dark ? QStringLiteral("#1C1C20") : QStringLiteral("#FFFFFF"),
               dark ? QStringLiteral("#2C2C32") : QStringLiteral("#E7E7EC")));
  fillHeader();
  fillBody();
}

// The refresh button exists only while Discover is on, but the settings button is there in every
// state, so Discover can be turned on again from the menu.
void DiscoverCard::fillHeader() {
  header_ = new QWidget(this);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(0, 0, 0, 0);
  auto* title = plainLabel(QStringLiteral("Discover"), header_);
  title->setObjectName(QStringLiteral("discover-title"));
  title->setFont(design::TextScale::font(this, 18, QFont::Bold));
  row->addWidget(title);
  row->addStretch();
  // This local hides the ink() function above and holds the muted colour, used for both buttons.
  const QColor ink = muted(this);
  if (content_.on) {
    auto* refresh = new design::IconButton(
        [](QPainter& p, const QRectF& box, const QColor& color) {
          design::paintBrowserSymbol(p, design::BrowserSymbol::reload, box, color);
        },
        QStringLiteral("Refresh news"), QSize(32, 32), header_);
    refresh->setObjectName(QStringLiteral("discover-refresh"));
    refresh->setGlyphColor(ink);
    connect(refresh, &QAbstractButton::clicked, this, [this] { refreshNews(); });
    row->addWidget(refresh);
  }
  auto* settings = new design::IconButton(
      [](QPainter& p, const QRectF& box, const QColor& color) {
        design::paintChromeGlyph(p, design::ChromeGlyph::moreVertical, box, color);
      },
      QStringLiteral("Discover settings"), QSize(32, 32), header_);
  settings->setObjectName(QStringLiteral("discover-settings"));
  settings->setGlyphColor(ink);
  // The menu outlives the rebuilds while the buttons do not. Without the clear, each rebuild would
  // add one more switch entry.
  menu_->clear();
  // Captured by value, so the action does what its label says: with true the entry reads "Turn off
  // Discover" and calls setTrends(false), even if content_ has changed since.
  const bool on = content_.on;
  QAction* toggle =
      menu_->addAction(on ? QStringLiteral("Turn off Discover") : QStringLiteral("Turn on Discover"));
  connect(toggle, &QAction::triggered, this,
          [this, on] { foundation::spawn(setTrends(!on), QStringLiteral("Discover switch")); });
  // The captured button is the sender of the signal, so it is alive whenever this runs.
  connect(settings, &QAbstractButton::clicked, this,
          [this, settings] { design::popUpBeside(menu_, settings); });
  row->addWidget(settings);
  layout_->addWidget(header_);
}

// Text with one button beside it, shared by the off, failed and no-stories bodies. The box is
// returned without being placed; fillBody adds it to the layout.
QWidget* DiscoverCard::message(const QString& text, const QString& button, std::function<void()> action) {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* label = plainLabel(text, box);
  label->setObjectName(QStringLiteral("discover-message"));
  label->setWordWrap(true);
  // Replaces the ink colour that plainLabel has set.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(muted(this).name()));
  row->addWidget(label, 1);
  auto* press = new QPushButton(button, box);
  press->setObjectName(QStringLiteral("discover-message-button"));
  press->setFlat(true);
  press->setCursor(Qt::PointingHandCursor);
  press->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 4px 8px; }")
          .arg(homeIsDark(this) ? QStringLiteral("#9287FF") : QStringLiteral("#5748FF")));
  connect(press, &QPushButton::clicked, this, std::move(action));
  row->addWidget(press);
  return box;
}

// Sets body_ for the state in content_.body and places it under the header, so it has to run after
// fillHeader.
void DiscoverCard::fillBody() {
  switch (content_.body) {
    case DiscoverBody::off:
      body_ = message(QStringLiteral("Discover is off."), QStringLiteral("Turn on"),
                      [this] { foundation::spawn(setTrends(true), QStringLiteral("Discover switch")); });
      break;
    case DiscoverBody::loading: {
      auto* label = plainLabel(QStringLiteral("Finding the latest stories…"), this);
      label->setObjectName(QStringLiteral("discover-loading"));
      label->setStyleSheet(QStringLiteral("color: %1;").arg(muted(this).name()));
      body_ = label;
      break;
    }
    case DiscoverBody::failed:
      body_ = message(QStringLiteral("Couldn’t load the news. Try again when you’re online."),
                      QStringLiteral("Retry"), [this] { retry(); });
      break;
    case DiscoverBody::headerOnly:
      body_ = nullptr;
      // Returns past the addWidget at the end, as there is no widget to place; the null tells the
      // next rebuild that there is nothing to remove.
      return;
    case DiscoverBody::noStories:
      body_ = message(QStringLiteral("No stories available right now."), QStringLiteral("Refresh"),
                      [this] { refreshNews(); });
      break;
    case DiscoverBody::stories: {
      body_ = new QWidget(this);
      auto* column = new QVBoxLayout(body_);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(10);
      for (qsizetype i = 0; i < content_.stories.size(); ++i) {
        // Dividers stand between stories only: three stories get two, a single one gets none.
        if (i > 0) {
          auto* divider = new QFrame(body_);
          divider->setObjectName(QStringLiteral("discover-divider"));
          divider->setFixedHeight(1);
          divider->setStyleSheet(
              QStringLiteral("background: %1;")
                  .arg(homeIsDark(this) ? QStringLiteral("#2C2C32") : QStringLiteral("#ECECF0")));
          column->addWidget(divider);
        }
        column->addWidget(storyRow(content_.stories[i]));
      }
      const QString attribution = container_.read(services::newsFeedSettingsProvider).attribution;
      auto* line = plainLabel(attribution, body_);
      line->setObjectName(QStringLiteral("discover-attribution"));
      line->setFont(design::TextScale::font(this, 11));
      line->setStyleSheet(QStringLiteral("color: %1;").arg(muted(this).name()));
      column->addWidget(line);
      break;
    }
  }
  layout_->addWidget(body_);
}

QWidget* DiscoverCard::storyRow(const services::TrendingSearch& story) {
  // The row keeps its own copy, because `story` refers into content_, which the next rebuild
  // replaces while the old row may still exist.
  const QString url = story.url;
  // The card is the parent only at first. Adding the row to the body's column moves it under
  // body_, so it is deleted together with the old body.
  auto* row = new StoryRow([this, url] { openUrl_(url); }, this);
  row->setObjectName(QStringLiteral("discover-story"));
  row->setAccessibleName(story.headline());
  row->setAccessibleDescription(QStringLiteral("Link"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(14);
  auto* text = new QVBoxLayout();
  text->setSpacing(6);
  auto* headline = plainLabel(story.headline(), row);
  headline->setObjectName(QStringLiteral("discover-headline"));
  headline->setWordWrap(true);
  const QFont font = design::TextScale::font(this, wide_ ? 16 : 15, QFont::DemiBold);
  headline->setFont(font);
  // Room for two lines: with a line spacing of 20 the limit is 42 pixels, and a longer headline is
  // cut off there.
  headline->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2 + 2);
  text->addWidget(headline);
  auto* ageRow = new QHBoxLayout();
  ageRow->setSpacing(6);
  const QColor grey = muted(this);
  // Aligned to the top so the clock stays beside the first line when the age text wraps.
  ageRow->addWidget(new GlyphBox(HomeGlyph::clock, grey, 14, row), 0, Qt::AlignTop);
  auto* age = plainLabel(story.publicationLabel(foundation::Time::now()), row);
  age->setObjectName(QStringLiteral("discover-age"));
  age->setWordWrap(true);
  age->setFont(design::TextScale::font(this, 12));
  age->setStyleSheet(QStringLiteral("color: %1;").arg(grey.name()));
  ageRow->addWidget(age, 1);
  text->addLayout(ageRow);
  // Takes up the spare height beside a taller thumbnail, which keeps the headline and age together
  // at the top.
  text->addStretch();
  layout->addLayout(text, 1);
  layout->addWidget(new NewsThumbnail(story.imageUrl, wide_ ? 94 : 76, row), 0, Qt::AlignTop);
  return row;
}

}  // namespace varnel::browser
