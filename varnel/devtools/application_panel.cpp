/*
 * Reads the page's storage by running scripts in it and shows one of four sections at a time.
 * fetch() starts runFetch(), which fills data_, estimate_ or error_ and calls present() after each
 * change; present() redraws tiles, chips and content from those fields, so code that changes one
 * of them has to call it. Tiles and chips offer the same choice: both call selectSection(), and
 * arrange() shows one set or the other by width. generation_ ties an answer to the read that asked
 * for it, so a late answer to an older read is dropped.
 */
#include "varnel/devtools/application_panel.h"

#include "foundation/async/spawn.h"
#include "varnel/devtools/devtools_button.h"
#include "varnel/devtools/page_scripts.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/devtools/swap_area.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

namespace varnel::devtools {

namespace {

// The symbol and the two wordings of one section: navLabel for the tile and the heading of the two
// stores, chipLabel for the chip.
struct SectionLook {
  const char* navLabel;
  const char* chipLabel;
  DevToolsGlyph glyph;
};

// Indexed by ApplicationPanel::Section, so the order here must follow the enum; the loops over 0
// to 3 and the counts in present() rely on the same order.
constexpr SectionLook kSections[] = {
    {"Local Storage", "Local storage", DevToolsGlyph::storage},
    {"Session Storage", "Session storage", DevToolsGlyph::storageOutlined},
    {"Cookies", "Cookies", DevToolsGlyph::cookie},
    {"Storage estimate", "Storage estimate", DevToolsGlyph::dataUsage},
};

// The title of a section's header band and, when given, a small muted note under it.
QWidget* sectionHeader(const QString& title, const QString& note, QWidget* parent) {
  auto* band = new QWidget(parent);
  auto* column = new QVBoxLayout(band);
  column->setContentsMargins(14, 10, 14, 8);
  column->setSpacing(2);
  column->addWidget(kit::label(title, 14, QFont::Bold, band));
  if (!note.isEmpty()) {
    QLabel* small = kit::mutedLabel(note, 11.5, band);
    small->setWordWrap(true);
    column->addWidget(small);
  }
  return band;
}

// One key and its value, with a button that copies the value.
class ValueCard : public QWidget {
 public:
  ValueCard(const QStringList& row, const TextAction& copyText, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("devtools-storage-card"));
    // The copy button's lambda captures this string by value, so a click passes on the full value
    // whatever the label below shows, and for an empty value the empty string rather than the
    // placeholder.
    const QString value = storageValue(row);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 10);
    column->setSpacing(4);
    auto* top = new QHBoxLayout();
    // A key or value without spaces (a token, an address, serialised data) breaks inside the card
    // instead of pushing its border and the copy button out of the panel.
    QLabel* key =
        kit::breakableSelectableLabel(storageKey(row), kit::mono(parent, 12.5, QFont::DemiBold), this);
    key->setObjectName(QStringLiteral("devtools-storage-key"));
    QPalette palette = key->palette();
    palette.setColor(QPalette::WindowText, kit::accent(parent));
    key->setPalette(palette);
    top->addWidget(key, 1);
    auto* copy = kit::glyphButton(
        DevToolsGlyph::copy, QStringLiteral("Copy value"), [copyText, value] { copyText(value); }, this, 24,
        14);
    copy->setObjectName(QStringLiteral("devtools-storage-copy"));
    top->addWidget(copy, 0, Qt::AlignTop);
    column->addLayout(top);
    QLabel* shown = value.isEmpty() ? kit::mutedLabel(QStringLiteral("(empty value)"), 12.5, this)
                                    : kit::breakableSelectableLabel(value, kit::mono(parent, 12.5), this);
    shown->setObjectName(QStringLiteral("devtools-storage-value"));
    shown->setFont(kit::mono(parent, 12.5));
    column->addWidget(shown);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kit::outline(this), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on the path, so moving the path in by half a pixel keeps the whole
    // stroke inside the widget; on the bare rect half of the line would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

}  // namespace

StorageNavTile::StorageNavTile(DevToolsGlyph glyph, const QString& label, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFont(design::TextScale::font(this, 13));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// No count empties the text and frees its room, while a count of zero is drawn as "0". The count
// is part of sizeHint(), so the layout has to be told as well as the painting.
void StorageNavTile::setCount(std::optional<qsizetype> count) {
  count_ = count ? QString::number(*count) : QString();
  updateGeometry();
  update();
}

// With a 100 px label and a 15 px count the sum is 44 + 100 + 23 + 14 = 181, so the floor of 190
// applies; a 130 px label gives 211 and widens the tile.
QSize StorageNavTile::sizeHint() const {
  return {std::max(190, kLabelStart + fontMetrics().horizontalAdvance(text()) + countWidth() + kEndPadding),
          40};
}

// The count's width in the font paintEvent() uses for it, plus 8 px of gap to the label. Both
// fonts must stay the same, or the label would be cut at the wrong place.
int StorageNavTile::countWidth() const {
  return count_.isEmpty() ? 0 : QFontMetrics(kit::mono(this, 12)).horizontalAdvance(count_) + 8;
}

void StorageNavTile::setSelected(bool selected) {
  selected_ = selected;
  update();
}

void StorageNavTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = kit::accent(this);
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::tint(accent, kit::isDark(this) ? 0.20 : 0.10));
    painter.drawRoundedRect(QRectF(rect()).adjusted(6, 2, -6, -2), 10, 10);
  }
  const QColor ink = selected_ ? accent : palette().color(QPalette::WindowText);
  paintDevToolsGlyph(painter, glyph_, QRectF(16, (height() - 18) / 2.0, 18, 18), ink);
  painter.setPen(ink);
  painter.setFont(font());
  // What is left for the label: at 190 px with a 15 px count it is 190 - 44 - 23 - 14 = 109 px,
  // and a longer label is elided instead of running into the count.
  const int room = width() - kLabelStart - countWidth() - kEndPadding;
  painter.drawText(QRect(kLabelStart, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, room));
  if (!count_.isEmpty()) {
    painter.setFont(kit::mono(this, 12));
    painter.setPen(kit::muted(this));
    painter.drawText(QRect(0, 0, width() - kEndPadding, height()), Qt::AlignVCenter | Qt::AlignRight, count_);
  }
}

// Builds the navigation and the chip strip in one box layout and keeps both for the panel's life.
// present() indexes tiles_ and chipButtons_ and draws into content_, so it can only run once these
// exist; fetch() comes last because the read calls present() before it first waits.
ApplicationPanel::ApplicationPanel(PanelServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("devtools-application"));
  split_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  split_->setContentsMargins(0, 0, 0, 0);
  split_->setSpacing(0);

  // As wide as its widest tile: 190 px, or more where a larger text size needs it.
  nav_ = new QWidget(this);
  nav_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* navColumn = new QVBoxLayout(nav_);
  navColumn->setContentsMargins(0, 6, 0, 6);
  navColumn->setSpacing(2);
  auto* navHeader = new QHBoxLayout();
  navHeader->setContentsMargins(14, 0, 6, 4);
  navHeader->addWidget(kit::label(QStringLiteral("Storage"), 14, QFont::Bold, nav_), 1);
  navRefresh_ = kit::glyphButton(
      DevToolsGlyph::refresh, QStringLiteral("Refresh"), [this] { fetch(); }, nav_);
  navRefresh_->setObjectName(QStringLiteral("devtools-storage-refresh"));
  navHeader->addWidget(navRefresh_);
  navColumn->addLayout(navHeader);
  for (int section = 0; section < 4; ++section) {
    auto* tile =
        new StorageNavTile(kSections[section].glyph, QString::fromLatin1(kSections[section].navLabel), nav_);
    tile->setObjectName(QStringLiteral("devtools-storage-nav-%1").arg(section));
    connect(tile, &QAbstractButton::clicked, this, [this, section] { selectSection(section); });
    navColumn->addWidget(tile);
    tiles_.append(tile);
  }
  navColumn->addStretch(1);
  split_->addWidget(nav_);
  navDivider_ = kit::divider(Qt::Vertical, this);
  split_->addWidget(navDivider_);

  auto* chipScroll = new QScrollArea(this);
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setWidgetResizable(true);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setFixedHeight(50);
  auto* chipRow = new QWidget(chipScroll);
  auto* chipsLayout = new QHBoxLayout(chipRow);
  chipsLayout->setContentsMargins(8, 6, 8, 6);
  chipsLayout->setSpacing(6);
  chipRefresh_ = kit::glyphButton(
      DevToolsGlyph::refresh, QStringLiteral("Refresh storage"), [this] { fetch(); }, chipRow);
  chipRefresh_->setObjectName(QStringLiteral("devtools-storage-refresh-chip"));
  chipsLayout->addWidget(chipRefresh_);
  for (int section = 0; section < 4; ++section) {
    auto* chip = new DevToolsButton(DevToolsButton::Look::outlined, std::nullopt,
                                    QString::fromLatin1(kSections[section].chipLabel), chipRow);
    chip->setObjectName(QStringLiteral("devtools-storage-chip-%1").arg(section));
    connect(chip, &QAbstractButton::clicked, this, [this, section] { selectSection(section); });
    chipsLayout->addWidget(chip);
    chipButtons_.append(chip);
  }
  chipsLayout->addStretch(1);
  chipScroll->setWidget(chipRow);
  chips_ = chipScroll;
  split_->addWidget(chips_);
  chipsDivider_ = kit::divider(Qt::Horizontal, this);
  split_->addWidget(chipsDivider_);

  content_ = new SwapArea(this);
  split_->addWidget(content_, 1);
  arrange();
  present();
  fetch();
}

// An index outside the list gives a null pointer, as QList::value() returns a default-constructed
// element.
StorageNavTile* ApplicationPanel::navTile(int section) const { return tiles_.value(section); }

DevToolsButton* ApplicationPanel::chip(int section) const { return chipButtons_.value(section); }

design::IconButton* ApplicationPanel::refreshButton() const { return wide_ ? navRefresh_ : chipRefresh_; }

void ApplicationPanel::fetch() {
  foundation::spawn(runFetch(), QStringLiteral("Reading the page's storage"));
}

// Shows what was read before, without a new read. During a read the highlight moves at once, but
// the content stays at the progress display until the answer is in.
void ApplicationPanel::selectSection(int section) {
  section_ = section;
  present();
}

// Waits up to twice: for the storage, then for the estimate. If a second fetch() starts during the
// first wait, generation_ goes from 1 to 2; the older run wakes with 1 and leaves without touching
// loading_, which now belongs to the newer run.
QCoro::Task<> ApplicationPanel::runFetch() {
  const QPointer<ApplicationPanel> self(this);
  const quint64 generation = ++generation_;
  loading_ = true;
  error_.reset();
  present();
  const JsAnswer answer = co_await answerOf(services_.evaluateJs, page_scripts::storage());
  // self must be tested first: generation_ is a member, and the panel may have been deleted during
  // the wait.
  if (!self || generation != generation_) co_return;
  loading_ = false;
  if (isJsError(answer)) {
    // data_ keeps the rows of the last good read, so the tiles still show their counts beside the
    // error.
    error_ = *answer;
    present();
    co_return;
  }
  std::optional<StorageData> data = StorageData::fromResult(decodeJsResult(answer));
  if (!data) {
    error_ = QStringLiteral("The page did not return storage data.");
    present();
    co_return;
  }
  data_ = std::move(*data);
  // The rows are shown before the estimate is asked for, so a slow estimate does not hold them
  // back. loading_ is already false, so a refresh is possible during the next wait and makes the
  // check after it drop this estimate.
  present();
  const JsAnswer estimate = co_await answerOf(services_.evaluateJs, page_scripts::storageEstimate());
  if (!self || generation != generation_) co_return;
  estimate_ = storageEstimateText(decodeJsResult(estimate));
  present();
}

// Derives the display from the fields, so repeated calls do no harm. Progress takes precedence
// over an error, and an error over the section.
void ApplicationPanel::present() {
  navRefresh_->setEnabled(!loading_);
  chipRefresh_->setEnabled(!loading_);
  // In the order of Section; the estimate has no rows, so its tile gets no count.
  const std::optional<qsizetype> counts[] = {data_.local.size(), data_.session.size(), data_.cookies.size(),
                                             std::nullopt};
  for (int section = 0; section < 4; ++section) {
    tiles_[section]->setCount(counts[section]);
    tiles_[section]->setSelected(section == section_);
    chipButtons_[section]->setLook(section == section_ ? DevToolsButton::Look::tinted
                                                       : DevToolsButton::Look::outlined);
  }
  // Cleared first because buildSection() sets the note only when it has no content to show;
  // without this an old note would outlive a refresh in shownNote().
  note_.clear();
  if (loading_) {
    content_->showPassing(kit::progress(content_));
    return;
  }
  if (error_) {
    note_ = *error_;
    content_->showPassing(kit::centredNote(note_, content_));
    return;
  }
  content_->showPassing(buildSection());
}

// Makes a new widget from the current fields at each call. It sets note_ where there is nothing to
// list and relies on present() having cleared it.
QWidget* ApplicationPanel::buildSection() {
  auto* face = new QWidget(content_);
  face->setObjectName(QStringLiteral("devtools-storage-section-%1").arg(section_));
  auto* column = new QVBoxLayout(face);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (section_ == kLocal || section_ == kSession) {
    const QString title = QString::fromLatin1(kSections[section_].navLabel);
    column->addWidget(sectionHeader(title, QString(), face));
    const QList<QStringList>& rows = section_ == kLocal ? data_.local : data_.session;
    if (rows.isEmpty()) note_ = title + QStringLiteral(" is empty for this page.");
    column->addWidget(rows.isEmpty() ? kit::centredNote(note_, face) : values(rows, face), 1);
  } else if (section_ == kCookies) {
    column->addWidget(
        sectionHeader(QStringLiteral("Cookies"),
                      QStringLiteral("Read via document.cookie. HttpOnly cookies are invisible to "
                                     "JavaScript and are therefore not listed here."),
                      face));
    if (data_.cookies.isEmpty()) {
      note_ = QStringLiteral(
          "No JavaScript-visible cookies for this page.\n(HttpOnly cookies, if any, cannot be "
          "read here.)");
    }
    column->addWidget(data_.cookies.isEmpty() ? kit::centredNote(note_, face) : values(data_.cookies, face),
                      1);
  } else {
    column->addWidget(
        sectionHeader(QStringLiteral("Storage estimate"),
                      QStringLiteral("From navigator.storage.estimate() — the browser's own figure "
                                     "for all storage this origin uses."),
                      face));
    if (estimate_) {
      QLabel* figure = kit::label(*estimate_, 14, QFont::Normal, face);
      figure->setObjectName(QStringLiteral("devtools-storage-estimate"));
      figure->setContentsMargins(14, 8, 14, 8);
      figure->setWordWrap(true);
      column->addWidget(figure);
      column->addStretch(1);
    } else {
      note_ = QStringLiteral(
          "navigator.storage.estimate() is not available on this engine, so a storage figure "
          "cannot be shown.");
      column->addWidget(kit::centredNote(note_, face), 1);
    }
  }
  return face;
}

// Puts the cards in a list that scrolls only vertically; the list follows the viewport's width,
// which is why the labels in a card have to break.
QWidget* ApplicationPanel::values(const QList<QStringList>& rows, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(12, 4, 12, 12);
  column->setSpacing(8);
  for (const QStringList& row : rows) column->addWidget(new ValueCard(row, services_.copyText, list));
  column->addStretch(1);
  scroll->setWidget(list);
  return scroll;
}

void ApplicationPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

// From 640 px the navigation stands left of the content; at 639 px the chips lie above it. Hidden
// widgets take no room, so one box layout serves both, and present() keeps the hidden set up to
// date, so switching needs no redraw of the content.
void ApplicationPanel::arrange() {
  wide_ = width() >= kWideFrom;
  split_->setDirection(wide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  nav_->setVisible(wide_);
  navDivider_->setVisible(wide_);
  chips_->setVisible(!wide_);
  chipsDivider_->setVisible(!wide_);
}

}  // namespace varnel::devtools
