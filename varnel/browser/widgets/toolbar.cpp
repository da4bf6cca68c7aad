/*
 * Builds the browser's top row: navigation buttons, the address field in its pill, the tab counter
 * and the menu, with a suggestion list under the field. State comes in through setInputs, and
 * actions go out through the callbacks. The field has two modes, held in editing_: at rest it
 * shows a display form of the address, and while it has the focus it holds text to edit. Losing
 * the focus ends the edit and discards the typed text, so the paths that leave the edit copy what
 * they need first, then clear the focus, then call out.
 */
#include "varnel/browser/widgets/toolbar.h"

#include "foundation/async/spawn.h"
#include "foundation/async/timer_source.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/omnibox_submit.h"
#include "varnel/browser/widgets/omnibox_display.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/omnibox_suggestion_list.h"
#include "varnel/browser/widgets/search_engine_selector.h"
#include "varnel/services/omnibox_rows.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/anchored_popup.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/kit/shown_address.h"
#include "varnel_design/kit/text_scale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace varnel::browser {
namespace {

using design::BrowserSymbol;
using design::ChromeGlyph;
using design::IconButton;

const QColor kPrivateAccent(0xFF8B5CF6);

IconButton::Glyph symbolGlyph(BrowserSymbol symbol) {
  return [symbol](QPainter& p, const QRectF& box, const QColor& color) {
    design::paintBrowserSymbol(p, symbol, box, color);
  };
}

IconButton::Glyph chromeGlyph(ChromeGlyph glyph) {
  return [glyph](QPainter& p, const QRectF& box, const QColor& color) {
    design::paintChromeGlyph(p, glyph, box, color);
  };
}

// Keeps the address of the callback, not a copy, and looks at it on each click; an empty one makes
// the click do nothing. The pointed-to function must therefore live as long as the button can be
// clicked, which holds for members of callbacks_.
IconButton* button(QWidget* parent, IconButton::Glyph glyph, const QString& tooltip, QSize size,
                   double glyphSize, std::function<void()>* action) {
  auto* made = new IconButton(std::move(glyph), tooltip, size, parent);
  made->setGlyphSize(glyphSize);
  QObject::connect(made, &QAbstractButton::clicked, made, [action] {
    if (*action) (*action)();
  });
  return made;
}

// Where a key moves the keys from a button of the row: the arrows go round the row, Tab and Shift+Tab
// along it and out of it at its ends.
struct RowMove {
  // 0 means the key is not one that moves along the row.
  int step = 0;
  bool round = false;
};

RowMove rowMove(const QKeyEvent* key) {
  // Shift and the keypad flag are let through; with Ctrl, Alt or Meta the key is left to others,
  // so Ctrl+Tab or Alt+Left does not move the focus here.
  if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return {};
  switch (key->key()) {
    case Qt::Key_Tab:
      return {(key->modifiers() & Qt::ShiftModifier) ? -1 : 1, false};
    // Qt usually reports Shift+Tab as Key_Backtab; the Shift test above covers the case where it
    // arrives as Key_Tab.
    case Qt::Key_Backtab:
      return {-1, false};
    case Qt::Key_Left:
      return {-1, true};
    case Qt::Key_Right:
      return {1, true};
    default:
      return {};
  }
}

// The pill around the field: a thicker accent outline while editing, changing over 180 ms.
class FieldArea : public QWidget {
 public:
  explicit FieldArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("toolbar-address-area"));
  }
  void setEditing(bool editing) {
    if (editing == editing_) return;
    editing_ = editing;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = editing_ ? 2.0 : 1.0;
    QColor outline = editing_ ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
    // A pen is centred on its path, so the box shrinks by half the line: 1 px on each side for the
    // 2 px outline, 0.5 px for the 1 px one. Otherwise the widget's edge would cut the line.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(outline, border));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }

 private:
  bool editing_ = false;
};

// The open-tabs counter: the count in a small outlined box, not scaled with the user's text size.
void paintTabCount(QPainter& painter, const QRectF& box, const QColor& color, int count) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame(box.center().x() - 11, box.center().y() - 11, 22, 22);
  painter.setPen(QPen(color, 1.8));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(frame, 6, 6);
  const QString text = OmniboxDisplay::tabCountText(count);
  QFont font = painter.font();
  // Three or more characters would not fit the 22 px frame at 12 px, so they get 9 px. Pixel sizes
  // keep the counter independent of the text scale.
  font.setPixelSize(text.size() > 2 ? 9 : 12);
  font.setWeight(QFont::Bold);
  painter.setFont(font);
  painter.drawText(frame, Qt::AlignCenter, text);
  painter.restore();
}

}  // namespace

VarnelToolbar::VarnelToolbar(ToolbarCallbacks callbacks, std::shared_ptr<OmniboxSuggestionSource> suggestions,
                             services::FaviconSource* icons, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), source_(std::move(suggestions)), icons_(icons) {
  setObjectName(QStringLiteral("browser-toolbar"));
  buildRow();
  // Runs while built_ is still false, which makes applyInputs fill the field once; later the
  // address is written only by setInputs, the end of an edit or a resize of the field.
  applyInputs();
  built_ = true;
}

// The pending timer's callback holds a bare this, so it is dropped before the members go.
VarnelToolbar::~VarnelToolbar() {
  completionTimer_.reset();
  qApp->removeEventFilter(this);
}

void VarnelToolbar::buildRow() {
  row_ = new QHBoxLayout(this);
  row_->setSpacing(0);
  back_ =
      button(this, symbolGlyph(BrowserSymbol::back), QStringLiteral("Back"), {40, 44}, 18, &callbacks_.back);
  forward_ = button(this, symbolGlyph(BrowserSymbol::forward), QStringLiteral("Forward"), {40, 44}, 18,
                    &callbacks_.forward);
  // Not made with button(), because its action depends on the state at the click: stop while
  // loading, reload otherwise.
  reload_ = new IconButton(symbolGlyph(BrowserSymbol::reload), QStringLiteral("Reload"), {40, 44}, this);
  reload_->setGlyphSize(18);
  connect(reload_, &QAbstractButton::clicked, this, [this] {
    const auto& action = inputs_.loading ? callbacks_.stop : callbacks_.reload;
    if (action) action();
  });
  row_->addWidget(back_);
  row_->addWidget(forward_);
  row_->addWidget(reload_);
  row_->addSpacing(8);

  fieldArea_ = new FieldArea(this);
  auto* inner = new QHBoxLayout(fieldArea_);
  inner->setContentsMargins(4, 0, 4, 0);
  inner->setSpacing(0);
  siteInfo_ = button(fieldArea_, chromeGlyph(ChromeGlyph::globe), QString(), {42, 44}, 18,
                     &callbacks_.siteInformation);
  siteInfo_->setObjectName(QStringLiteral("toolbar-site-information"));
  engine_ = new SearchEngineSelectorButton(
      {.size = 23, .showEngineIcon = false, .showArrow = false, .padding = QMargins(4, 4, 4, 4)},
      [this] { return callbacks_.searchEngineId ? callbacks_.searchEngineId() : QString(); },
      [this](const QString& id) {
        if (callbacks_.setSearchEngine) callbacks_.setSearchEngine(id);
      },
      fieldArea_);
  engine_->setObjectName(QStringLiteral("toolbar-search-engine-selector"));
  engine_->setFixedSize(42, 44);
  field_ = new OmniboxField(fieldArea_);
  field_->setFont(design::TextScale::font(this, 15));
  clear_ = new IconButton(symbolGlyph(BrowserSymbol::close), QStringLiteral("Clear address"), {36, 36},
                          fieldArea_);
  clear_->setObjectName(QStringLiteral("toolbar-clear-address"));
  clear_->setGlyphSize(16);
  // QLineEdit::clear() does not emit textEdited, so the edit is reported by hand; otherwise the
  // old suggestions would stay.
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    field_->clear();
    onFieldEdited();
  });
  star_ = button(fieldArea_, chromeGlyph(ChromeGlyph::star), QStringLiteral("Bookmark (Ctrl+D)"), {36, 36},
                 18, &callbacks_.bookmark);
  star_->setObjectName(QStringLiteral("toolbar-bookmark"));
  assistant_ = button(fieldArea_, symbolGlyph(BrowserSymbol::assistant), QStringLiteral("Ask Olvek"),
                      {44, 44}, 26, &callbacks_.askAssistant);
  assistant_->setObjectName(QStringLiteral("toolbar-olvek-ai"));
  assistant_->setCornerRadius(22);
  assistant_->setGlyphColor(QColor(0xFF5748FF));
  assistantRing_ = new design::ProgressRing(34, 1.5, assistant_);
  // Centres the ring of 34 in the button of 44: (44 - 34) / 2 = 5.
  assistantRing_->move(5, 5);
  inner->addWidget(siteInfo_);
  inner->addWidget(engine_);
  inner->addSpacing(3);
  inner->addWidget(field_, 1);
  inner->addWidget(clear_);
  inner->addWidget(star_);
  inner->addWidget(assistant_);
  row_->addWidget(fieldArea_, 1);

  newTab_ = button(this, symbolGlyph(BrowserSymbol::plus), QStringLiteral("New tab"), {44, 48}, 24,
                   &callbacks_.newTab);
  newTab_->setObjectName(QStringLiteral("toolbar-new-tab"));
  // Starts without a glyph; applyGlyphs supplies one that draws the count.
  openTabs_ = button(this, {}, QString(), {44, 48}, 22, &callbacks_.tabSwitcher);
  openTabs_->setObjectName(QStringLiteral("toolbar-open-tabs"));
  menu_ = button(this, chromeGlyph(ChromeGlyph::moreVertical), QStringLiteral("Menu"), {40, 44}, 20,
                 &callbacks_.menu);
  menu_->setObjectName(QStringLiteral("toolbar-menu"));
  row_->addWidget(newTab_);
  row_->addWidget(openTabs_);
  row_->addWidget(menu_);

  dropdown_ = new OmniboxSuggestionsOverlay([this](const OmniboxSuggestion& row) { handleSuggestion(row); },
                                            [this](const QString& text) { handleAskVarnel(text); }, icons_);
  // The note's action turns the typed text into a web search row, so it takes the same way out of
  // the edit as a picked suggestion.
  dropdown_->setNoteAction([this](const QString& typed) {
    handleSuggestion(OmniboxSuggestion{.kind = OmniboxSuggestionKind::webSearch,
                                       .title = QString(),
                                       .subtitle = QString(),
                                       .value = typed,
                                       .tabId = std::nullopt});
  });
  popup_ = new design::AnchoredPopup(fieldArea_, dropdown_, 6);

  // Reached by F6, never by a click: a click on one leaves the keys where they were.
  for (design::IconButton* each : rowButtons()) {
    each->setFocusPolicy(Qt::TabFocus);
    each->installEventFilter(this);
  }
  field_->installEventFilter(this);
  field_->setKeyHook([this](QKeyEvent* event) { return handleKey(event); });
  connect(field_, &OmniboxField::focusChanged, this, &VarnelToolbar::onFocusChanged);
  // textEdited fires for the user's typing and not for setText, so writing the address into the
  // field does not ask for suggestions.
  connect(field_, &QLineEdit::textEdited, this, &VarnelToolbar::onFieldEdited);
  connect(field_, &QLineEdit::returnPressed, this, &VarnelToolbar::submit);
}

void VarnelToolbar::setInputs(const ToolbarInputs& inputs) {
  // Only the part of the address that the field can show is compared: a page may replace a megabytes
  // long address on every event, and a change past that part changes nothing on screen.
  QString shown = OmniboxDisplay::boundedAddress(inputs.address);
  // Compared before inputs_ is replaced. The width mode counts too, since the display form depends
  // on it.
  const bool shownChanged = shown != shownAddress_ || inputs.wide != inputs_.wide;
  inputs_ = inputs;
  shownAddress_ = std::move(shown);
  // During an edit the user's text stays; endEditing writes the latest address afterwards.
  if (shownChanged && !editing_) showDisplayAddress();
  applyInputs();
}

void VarnelToolbar::applyInputs() {
  const bool wide = inputs_.wide;
  const bool home = BrowserState::isHome(inputs_.address);
  if (!built_) showDisplayAddress();
  row_->setContentsMargins(wide ? 12 : 14, 8, wide ? 12 : 6, 8);
  back_->setVisible(wide);
  back_->setEnabled(inputs_.canGoBack);
  forward_->setVisible(wide);
  forward_->setEnabled(inputs_.canGoForward);
  reload_->setVisible(wide || inputs_.showReload);
  reload_->setToolTip(inputs_.loading ? QStringLiteral("Stop") : QStringLiteral("Reload"));

  // Exactly one of the two leading buttons shows: the search engine selector on a regular home
  // page, the site button elsewhere and in private tabs.
  const bool siteButton = !home || inputs_.isPrivate;
  siteInfo_->setVisible(siteButton);
  engine_->setVisible(!siteButton);
  siteInfo_->setToolTip(OmniboxDisplay::siteInformationTooltip(inputs_.secure, inputs_.isPrivate));

  field_->setPlaceholderText(OmniboxDisplay::hint(inputs_.isPrivate, wide, field_->width()));
  // Grows with the user's text size but keeps a floor. At factor 1 the text needs 15 + 26 = 41, so
  // 44 (wide) or 52 (narrow) wins; at factor 2 it needs 56, which exceeds both.
  const int minHeight =
      std::max(wide ? 44 : 52, static_cast<int>(15 * design::TextScale::factorFor(this) + 26));
  fieldArea_->setMinimumHeight(minHeight);
  static_cast<FieldArea*>(fieldArea_)->setEditing(editing_);

  // Clear and bookmark are never shown together: the star steps aside while there is typed text to
  // clear.
  const bool clearing = editing_ && !field_->text().isEmpty();
  clear_->setVisible(clearing);
  star_->setVisible(!clearing && wide && !home);
  assistantRing_->setVisible(inputs_.assistantBusy);
  assistant_->setSelected(inputs_.assistantPanelOpen);

  // In the narrow layout these two buttons make room for the field during an edit.
  const bool tabButtons = wide || !editing_;
  newTab_->setVisible(tabButtons);
  openTabs_->setVisible(tabButtons);
  openTabs_->setToolTip(OmniboxDisplay::openTabsTooltip(inputs_.tabCount));
  openTabs_->setAccessibleName(openTabs_->toolTip());
  applyGlyphs();
}

// A page reports many events while it loads, each an update of the toolbar; a glyph is given anew only
// when what it draws changed, so the others are not drawn again.
void VarnelToolbar::applyGlyphs() {
  // The highlight colour belongs to the compared state because the filled star is drawn in it; a
  // theme change must repaint the star even if the bookmark did not change.
  const Glyphs now{inputs_.loading,
                   inputs_.isPrivate,
                   inputs_.bookmarked,
                   inputs_.tabCount,
                   palette().color(QPalette::Highlight),
                   callbacks_.searchEngineId ? callbacks_.searchEngineId() : QString()};
  const bool first = !glyphs_;
  const Glyphs was = glyphs_.value_or(Glyphs{});
  if (first || was.loading != now.loading) {
    reload_->setGlyph(symbolGlyph(now.loading ? BrowserSymbol::close : BrowserSymbol::reload));
  }
  if (first || was.isPrivate != now.isPrivate) {
    siteInfo_->setGlyph(chromeGlyph(now.isPrivate ? ChromeGlyph::privateEye : ChromeGlyph::globe));
    siteInfo_->setGlyphColor(now.isPrivate ? kPrivateAccent : QColor());
  }
  if (first || was.engineId != now.engineId) engine_->refresh();
  if (first || was.bookmarked != now.bookmarked || was.highlight != now.highlight) {
    star_->setGlyph(chromeGlyph(now.bookmarked ? ChromeGlyph::starFilled : ChromeGlyph::star));
    star_->setGlyphColor(now.bookmarked ? now.highlight : QColor());
  }
  if (first || was.tabCount != now.tabCount) {
    // The glyph runs at later paints, so it captures the number itself and not a reference into
    // the local state.
    const int count = now.tabCount;
    openTabs_->setGlyph([count](QPainter& p, const QRectF& box, const QColor& color) {
      paintTabCount(p, box, color, count);
    });
  }
  glyphs_ = now;
}

bool VarnelToolbar::dropdownShown() const { return popup_->isVisible(); }

void VarnelToolbar::onFocusChanged(bool focused, Qt::FocusReason reason) {
  // Repeated reports of the same state are dropped; starting again would overwrite the text being
  // edited.
  if (focused == editing_) return;
  if (!focused) {
    endEditing();
    return;
  }
  editing_ = true;
  field_->setText(OmniboxDisplay::editAddress(inputs_.address, design::drawableIn(field_->font())));
  field_->selectAll();
  // Installed only for the length of the edit, so that eventFilter sees presses on widgets all
  // over the application; endEditing removes it.
  qApp->installEventFilter(this);
  applyInputs();
  // The list comes with the focus the user gives the field: a click, Ctrl+L, Tab. The focus handed back as
  // the window, a sheet or a page comes back starts the edit quietly, and the list waits for a key.
  const bool asked = reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason ||
                     reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
  if (asked) refreshLocalSuggestions();
}

// Reached through the field's loss of focus, so code here ends an edit with field_->clearFocus().
// It empties suggestions_ and overwrites the field, which invalidates references to a row.
// editing_ must be false before applyInputs, which lays the row out by it.
void VarnelToolbar::endEditing() {
  completionTimer_.reset();
  qApp->removeEventFilter(this);
  popup_->dismiss();
  editing_ = false;
  suggestions_.clear();
  highlighted_ = -1;
  note_.reset();
  showDisplayAddress();
  applyInputs();
}

void VarnelToolbar::showDisplayAddress() {
  // QLineEdit's own margin of 2 px on each side lies inside the contents.
  const int room = field_->contentsRect().width() - 4;
  const QFontMetrics metrics = field_->fontMetrics();
  field_->setText(OmniboxDisplay::fitAddress(
      OmniboxDisplay::displayAddress(shownAddress_, inputs_.wide, design::drawableIn(field_->font())), room,
      metrics));
  // A text longer than the field would otherwise show its end, where the caret is.
  field_->setCursorPosition(0);
}

void VarnelToolbar::refreshLocalSuggestions() {
  // -1 means that no row is highlighted and Enter takes the typed text. The old index could point
  // at a different row of the new list.
  highlighted_ = -1;
  suggestions_ = source_ ? source_->buildLocal(field_->text()).mid(0, OmniboxDisplay::kMaxRows)
                         : OmniboxSuggestionList();
  showDropdown();
}

void VarnelToolbar::onFieldEdited() {
  if (!editing_) return;
  // The note was about the text as it stood at Enter, so an edit takes it away.
  note_.reset();
  refreshLocalSuggestions();
  applyInputs();
  requestCompletions(field_->text());
}

// Each edit replaces the pending timer, so the source is asked only once the typing has paused for
// kCompletionDelayMs.
void VarnelToolbar::requestCompletions(const QString& text) {
  completionTimer_ = foundation::async::currentTimerSource().schedule(
      std::chrono::milliseconds(kCompletionDelayMs), [this, text] {
        // The handle moves to a local, so the callback is not destroyed while it runs if something
        // it calls resets or replaces completionTimer_.
        auto fired = std::move(completionTimer_);
        if (source_)
          foundation::spawn(fetchCompletions(this, source_, text), QStringLiteral("omnibox completions"));
      });
}

// Takes its own source and text and a QPointer to the toolbar, as the wait may outlast the
// toolbar. If the user types "qt", the request goes out and the field then reads "qtw", the answer
// for "qt" is dropped.
QCoro::Task<void> VarnelToolbar::fetchCompletions(QPointer<VarnelToolbar> self,
                                                  std::shared_ptr<OmniboxSuggestionSource> source,
                                                  QString text) {
  const OmniboxSuggestionList remote = co_await source->liveCompletions(text);
  // A late answer changes nothing: the toolbar may be gone, the edit over or the text changed.
  if (!self || !self->editing_ || self->field_->text() != text) co_return;
  self->suggestions_ = services::OmniboxRows::mergeRemote(self->suggestions_, remote);
  self->showDropdown();
}

// Returns true when the key is used up here, false to let the field handle it. Auto-repeat is
// passed on, so a held key steps the highlight only once.
bool VarnelToolbar::handleKey(QKeyEvent* event) {
  if (!editing_ || event->isAutoRepeat()) return false;
  switch (event->key()) {
    case Qt::Key_Tab:
      if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !callbacks_.toPage) return false;
      callbacks_.toPage();
      return true;
    case Qt::Key_Escape:
      field_->clearFocus();
      return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
      // With the list closed, the first arrow press only opens it; highlighting starts with the
      // next one.
      if (!dropdownShown()) {
        refreshLocalSuggestions();
        return true;
      }
      highlighted_ = OmniboxDisplay::stepHighlight(highlighted_, static_cast<int>(suggestions_.size()),
                                                   offersToAsk(), event->key() == Qt::Key_Down ? 1 : -1);
      showDropdown();
      return true;
    default:
      return false;
  }
}

// highlighted_ covers the suggestions and the ask row after them. With three suggestions, 0 to 2
// pick one, 3 picks the ask row if it is offered, and -1 leaves the typed text to the checks
// below.
void VarnelToolbar::submit() {
  const int rows = static_cast<int>(suggestions_.size());
  if (highlighted_ >= 0 && highlighted_ < rows) {
    handleSuggestion(suggestions_[highlighted_]);
    return;
  }
  if (highlighted_ == rows && offersToAsk()) {
    handleAskVarnel(field_->text());
    return;
  }
  const QString text = field_->text().trimmed();
  // Text that could be an address or a search, or a path followed by words, is not guessed: the field keeps
  // it and the line under it says what to choose.
  if (std::optional<services::OmniboxNote> note = services::OmniboxChoice::noteOnEnter(text)) {
    note_ = std::move(note);
    showDropdown();
    return;
  }
  // Text the browser tells about stays in the edit, to be fixed; the edit ending shows the tab's address.
  if (OmniboxSubmit::refusal(text)) {
    if (callbacks_.submit) callbacks_.submit(text);
    return;
  }
  // The text was copied above because this line puts the tab's address back into the field. Enter
  // on an empty field just ends the edit.
  field_->clearFocus();
  if (!text.isEmpty() && callbacks_.submit) callbacks_.submit(text);
}

// Puts a text into the field together with its note, as if Enter had been pressed on it. Setting
// the focus starts the edit through onFocusChanged; if the focus is not granted, nothing more
// happens.
void VarnelToolbar::offerChoice(const QString& text) {
  field_->setFocus(Qt::OtherFocusReason);
  if (!editing_) return;
  field_->setText(text);
  refreshLocalSuggestions();
  // Set after the refresh, so the list is shown a second time to bring in the note.
  note_ = services::OmniboxChoice::noteOnEnter(text);
  showDropdown();
}

void VarnelToolbar::handleSuggestion(const OmniboxSuggestion& chosen) {
  // The row may be an element of suggestions_, which clearing the focus empties; the copy survives
  // that.
  const OmniboxSuggestion row = chosen;
  field_->clearFocus();
  // An open-tab row without a tab id falls through and is submitted by its value.
  if (row.kind == OmniboxSuggestionKind::openTab && row.tabId) {
    if (callbacks_.switchToTab) callbacks_.switchToTab(*row.tabId);
    return;
  }
  if (row.kind == OmniboxSuggestionKind::webSearch) {
    if (callbacks_.search) callbacks_.search(row.value);
    return;
  }
  if (callbacks_.submit) callbacks_.submit(row.value);
}

// A question leaves through the ordinary submit callback with the prefix "ask: "; without text the
// assistant is just opened.
void VarnelToolbar::handleAskVarnel(const QString& text) {
  const QString question = text.trimmed();
  field_->clearFocus();
  if (!question.isEmpty()) {
    if (callbacks_.submit) callbacks_.submit(QStringLiteral("ask: ") + question);
    return;
  }
  if (callbacks_.askAssistant) callbacks_.askAssistant();
}

bool VarnelToolbar::offersToAsk() const { return services::OmniboxChoice::offersToAsk(field_->text()); }

// Hands the whole current state to the list on each call, so callers change the members first and
// then call this. Outside an edit it does nothing.
void VarnelToolbar::showDropdown() {
  if (!editing_) return;
  std::optional<OmniboxSuggestion> ask;
  if (offersToAsk()) {
    ask = source_ ? source_->askVarnelRow(field_->text())
                  : OmniboxSuggestion{.kind = OmniboxSuggestionKind::askVarnel,
                                      .title = QString(),
                                      .subtitle = QString(),
                                      .value = field_->text().trimmed(),
                                      .tabId = std::nullopt};
  }
  dropdown_->setRows(suggestions_, ask, highlighted_, note_);
  placeDropdown();
  popup_->popup();
}

// The list takes the room below the pill less 12 px, between 0 and 380. With the pill's bottom at
// 60, a window 300 high leaves 228, while one 800 high would leave 728 and is held to 380.
void VarnelToolbar::placeDropdown() {
  const QWidget* window = this->window();
  const int bottom =
      fieldArea_->isVisible() ? fieldArea_->mapTo(window, QPoint(0, fieldArea_->height())).y() : 100;
  const int available = std::clamp(window->height() - bottom - 12, 0, 380);
  popup_->setExtent(fieldArea_->width(), available);
}

bool VarnelToolbar::focusButtons() {
  const QList<design::IconButton*> buttons = pressableButtons();
  if (buttons.isEmpty()) return false;
  buttons.first()->setFocus(Qt::TabFocusReason);
  return true;
}

// Listed in the order of the layout from left to right, since moveAmongButtons steps through this
// order; a new button belongs at its place on screen.
QList<design::IconButton*> VarnelToolbar::rowButtons() const {
  return {back_, forward_, reload_, siteInfo_, clear_, star_, assistant_, newTab_, openTabs_, menu_};
}

// Skips hidden and disabled buttons, which could not take the focus, so the list has to be made
// afresh for each move.
QList<design::IconButton*> VarnelToolbar::pressableButtons() const {
  QList<design::IconButton*> buttons;
  for (design::IconButton* each : rowButtons()) {
    if (each->isVisible() && each->isEnabled()) buttons.append(each);
  }
  return buttons;
}

void VarnelToolbar::moveAmongButtons(design::IconButton* from, int step, bool round) {
  const QList<design::IconButton*> buttons = pressableButtons();
  const qsizetype count = buttons.size();
  const qsizetype next = buttons.indexOf(from) + step;
  if (round && count > 0) {
    // C++ keeps the sign in a remainder, hence the added count: with 5 buttons, Left on the first
    // gives next = -1, and (-1 % 5 + 5) % 5 = 4 is the last.
    buttons.at((next % count + count) % count)
        ->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  } else if (next >= 0 && next < count) {
    buttons.at(next)->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  } else if (next < 0) {
    // The Backtab reason makes onFocusChanged open the suggestions, as for any focus the user asks
    // for.
    field_->setFocus(Qt::BacktabFocusReason);
  } else if (callbacks_.toPage) {
    callbacks_.toPage();
  }
}

// Serves three watches at once: keys on the row's buttons, the field's resize and, during an edit,
// mouse presses in the whole application.
bool VarnelToolbar::eventFilter(QObject* watched, QEvent* event) {
  // The arrows keep to the row's buttons, as in a toolbar; Tab past its last one goes to the page, as from
  // the field, and Shift+Tab before its first to the field.
  auto* button = qobject_cast<design::IconButton*>(watched);
  if (button && event->type() == QEvent::KeyPress && rowButtons().contains(button)) {
    const RowMove move = rowMove(static_cast<QKeyEvent*>(event));
    if (move.step != 0) {
      moveAmongButtons(button, move.step, move.round);
      return true;
    }
  }
  // The address was fitted to the old width. During an edit the text is the user's and stays as it
  // is.
  if (watched == field_ && event->type() == QEvent::Resize && !editing_) showDisplayAddress();
  // A press anywhere outside the field and the dropdown ends the edit, even on widgets that take no
  // focus themselves. The press is judged by where it lands: it also reaches the parents it propagates to.
  if (editing_ && event->type() == QEvent::MouseButtonPress) {
    auto* target = qobject_cast<QWidget*>(watched);
    // Presses in other top-level windows are ignored here.
    if (target && target->window() == window()) {
      const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      const auto over = [&global](const QWidget* widget) {
        return widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(global));
      };
      if (!over(field_) && !over(popup_)) field_->clearFocus();
    }
  }
  // The press is not consumed, so the widget under it still gets the click that ended the edit.
  return QWidget::eventFilter(watched, event);
}

void VarnelToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The hint is chosen by the field's width, so it is chosen again; an open list follows the
  // pill's new width.
  field_->setPlaceholderText(OmniboxDisplay::hint(inputs_.isPrivate, inputs_.wide, field_->width()));
  if (editing_) placeDropdown();
}

}  // namespace varnel::browser
