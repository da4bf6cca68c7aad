/*
 * Builds the home screen, suggests entries while the user types and hands the user's choices to
 * the browser through callbacks. Edits, caret moves and focus in the search field lead to
 * updateSuggestions, a coroutine that shows local rows first and adds remote completions later.
 * Edits and new lookups raise suggestionRequest_, and a lookup that resumes from a wait shows its
 * rows only if isCurrent still accepts its number and tab. Enter, a chosen row and the panel's
 * actions end in submit, selectSuggestion, searchTheWeb or askAi. One page serves all tabs, so
 * followActiveTab swaps the box's text and mode between them.
 */
#include "varnel/browser/home/home_page.h"

#include "foundation/async/spawn.h"
#include "foundation/provider_container.h"
#include "foundation/typed_address.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/history_notifier.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/home/discover_card.h"
#include "varnel/browser/home/home_assets.h"
#include "varnel/browser/home/home_look.h"
#include "varnel/browser/home/home_page_providers.h"
#include "varnel/browser/home/home_quick_actions.h"
#include "varnel/browser/home/home_suggestion_panel.h"
#include "varnel/browser/home/quick_action_dialog.h"
#include "varnel/browser/home/quick_action_grid.h"
#include "varnel/browser/home/wallpaper_options.h"
#include "varnel/browser/home/wallpaper_picker.h"
#include "varnel/browser/home/your_work_card.h"
#include "varnel/browser/omnibox_submit.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/omnibox_display.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/services/news_feed_providers.h"
#include "varnel/services/omnibox_choice.h"
#include "varnel/services/speech_service.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/kit/text_scale.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <iterator>

namespace varnel::browser {

namespace {

// The limit for narrow pages. Those are under kWideFrom (760) pixels wide, so they never reach it
// and the column may fill the page.
constexpr int kMaxColumnWidth = 1050;
constexpr int kWideColumnWidth = 800;
constexpr std::chrono::milliseconds kTypingDelay{120};

const QColor kDarkBackground(0xFF141416);
const QColor kLightBackground(0xFFFEFEFE);

}  // namespace

// The initialisers run in the order the header declares the members, so column_ must stay declared
// before columnLayout_ and greeting_, which are built on it.
HomePage::HomePage(foundation::ProviderContainer& container, HomePageCallbacks callbacks, bool isPrivate,
                   QWidget* parent)
    : QWidget(parent),
      container_(container),
      callbacks_(std::move(callbacks)),
      private_(isPrivate),
      wordmark_(new QLabel(this)),
      scroll_(new QScrollArea(this)),
      column_(new QWidget()),
      columnLayout_(new QVBoxLayout(column_)),
      greeting_(new QLabel(column_)),
      speech_(container.read(services::speechServiceProvider)) {
  setObjectName(QStringLiteral("home-page"));
  // Tells Qt not to clear the background before painting, so paintEvent has to cover the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);

  const std::shared_ptr<app::SearchEngineNotifier> engines = container_.read(app::searchEngineProvider);
  // The box's two callbacks hold the notifier weakly and so do not keep it alive. Once it is gone,
  // the getter gives an empty id and the setter does nothing.
  const std::weak_ptr<app::SearchEngineNotifier> weakEngines = engines;
  searchBox_ = new HomeSearchBox(HomeSearchBox::Engine{[weakEngines] {
                                                         const auto notifier = weakEngines.lock();
                                                         return notifier ? notifier->state() : QString();
                                                       },
                                                       [weakEngines](const QString& id) {
                                                         if (const auto notifier = weakEngines.lock()) {
                                                           foundation::spawn(
                                                               notifier->setEngine(id),
                                                               QStringLiteral("home search engine choice"));
                                                         }
                                                       }},
                                 column_);
  panel_ = new HomeSuggestionPanel(column_);
  panel_->hide();

  wordmark_->setObjectName(QStringLiteral("home-wordmark"));
  wordmark_->setAccessibleName(QStringLiteral("VARNEL"));
  greeting_->setObjectName(QStringLiteral("home-greeting"));
  // Keeps any markup in the greeting from being interpreted; it is shown as typed.
  greeting_->setTextFormat(Qt::PlainText);
  greeting_->setWordWrap(true);
  greeting_->setText(container_.read(homePageGreetingProvider));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* top = new QHBoxLayout();
  top->setContentsMargins(24, 18, 24, 0);
  top->addWidget(wordmark_);
  top->addStretch();
  outer->addLayout(top);
  outer->addWidget(scroll_, 1);

  columnLayout_->setSpacing(14);
  columnLayout_->addWidget(greeting_);
  columnLayout_->addWidget(searchBox_);
  columnLayout_->addWidget(panel_);
  tryThese_ = buildQuickActions();
  columnLayout_->addWidget(tryThese_);
  columnLayout_->addStretch();
  column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* host = new QWidget();
  host->setObjectName(QStringLiteral("home-content"));
  // The 1:100:1 stretch gives the column nearly all the width until its maximum is reached, and
  // the rest is split evenly. With 1000 pixels and a maximum of 800, about 100 are left on each
  // side.
  auto* centre = new QHBoxLayout(host);
  centre->setContentsMargins(0, 0, 0, 0);
  centre->addStretch(1);
  centre->addWidget(column_, 100, Qt::AlignTop);
  centre->addStretch(1);
  scroll_->setWidget(host);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  // Must come after setWidget, which turns the background fill of its widget on. With the fill
  // left on, the host would cover the wallpaper that the page paints behind it.
  host->setAutoFillBackground(false);

  debounce_.setSingleShot(true);
  debounce_.setInterval(kTypingDelay);
  connect(&debounce_, &QTimer::timeout, this, &HomePage::startSuggestions);
  QLineEdit* field = searchBox_->field();
  // Lets eventFilter see the field's focus changes and arrow keys before the field handles them.
  field->installEventFilter(this);
  connect(field, &QLineEdit::textChanged, this, &HomePage::onValueChanged);
  // What the line under the box said was about the text before this change.
  connect(field, &QLineEdit::textChanged, panel_, [this] { panel_->setNote(std::nullopt); });
  connect(field, &QLineEdit::cursorPositionChanged, this, &HomePage::onValueChanged);
  connect(field, &QLineEdit::selectionChanged, this, &HomePage::onValueChanged);
  connect(searchBox_, &HomeSearchBox::submitted, this, &HomePage::submit);
  connect(searchBox_, &HomeSearchBox::modeChosen, this, &HomePage::chooseMode);
  connect(searchBox_, &HomeSearchBox::voicePressed, this, &HomePage::voice);
  connect(panel_, &HomeSuggestionPanel::chosen, this, &HomePage::selectSuggestion);
  connect(panel_, &HomeSuggestionPanel::askChosen, this, &HomePage::askAi);
  connect(panel_, &HomeSuggestionPanel::noteActionChosen, this, &HomePage::searchTheWeb);

  privateWatch_ = container_.listen(services::activeTabPrivateProvider,
                                    [this](const bool& isPrivateNow) { setPrivate(isPrivateNow); });
  // The shown tab is recorded before listening, because followActiveTab compares each new state
  // with it to tell a tab switch from other changes.
  const TabManagerPtr tabs = container_.read(tabManagerProvider);
  shownTabId_ = tabs->state().activeTabId.value_or(QString());
  tabsWatch_ = tabs->listen([this](const TabManagerState& state) { followActiveTab(state); });
  const std::shared_ptr<app::WallpaperIdNotifier> wallpapers = container_.read(app::wallpaperIdProvider);
  wallpaperId_ = wallpapers->state();
  wallpaperWatch_ = wallpapers->listen([this](const QString& id) {
    wallpaperId_ = id;
    // paintEvent reloads the picture only when the cached size differs from the page's, so a new
    // id has to drop the cached image to become visible.
    wallpaper_ = QImage();
    update();
  });

  // Needs tryThese_ in the column already, since the cards are inserted after it. applyLook
  // follows so that the new card gets its look and width as well.
  showDiscover(!private_);
  applyLook();
}

HomePage::~HomePage() {
  // Ended first, so that an updateSuggestions call still waiting finds its token dead when it
  // resumes and returns without touching the page.
  life_.end();
  // Voice input is released only when the search bar owns it; another owner keeps it.
  if (speech_->state() == services::SpeechOwner::searchBar) {
    foundation::spawn(speech_->release(), QStringLiteral("Releasing voice input"));
  }
  debounce_.stop();
  // The card goes first, so it can release the news provider while the container still lives.
  delete discover_;
  discover_ = nullptr;
}

QString HomePage::wallpaperAsset() const { return wallpaperAssetFor(wallpaperId_); }

double HomePage::wallpaperOpacity() const { return isDark() ? 0.12 : 0.08; }

QString HomePage::wordmarkAsset() const {
  // The names give the colour of the mark, not of the page: the light wordmark goes on the dark
  // page.
  return isDark() ? HomeAssets::kWordmarkLight : HomeAssets::kWordmarkDark;
}

// Judges by the page's own palette, on a lightness scale of 0 to 255. Widgets inside the page
// should use homeIsDark instead, which finds the property applyLook sets.
bool HomePage::isDark() const { return palette().color(QPalette::Window).lightness() < 128; }

// Resets the shown box only; the drafts kept for other tabs stay.
void HomePage::reload() {
  searchBox_->field()->clear();
  unfocusSearch();
  // Outdates a lookup already under way, which could otherwise refill the list emptied below.
  ++suggestionRequest_;
  mode_ = HomeSearchMode::search;
  searchBox_->setMode(mode_);
  setSuggestions({});
  setShowAllActions(false);
  services::refreshTrendingSearches(container_);
}

void HomePage::focusSearch() { searchBox_->field()->setFocus(Qt::OtherFocusReason); }

void HomePage::showWallpaperPicker(foundation::ProviderContainer& container, QWidget* window) {
  auto* picker = new WallpaperPicker(container);
  auto* sheet = new design::BottomSheet(window, picker, 0.78, 720);
  sheet->setObjectName(QStringLiteral("wallpaper-sheet"));
  connect(picker, &WallpaperPicker::closeRequested, sheet, &design::SheetOverlay::dismiss);
  // The closing chain runs from the picker's request to dismiss, then to closed, and only then is
  // the sheet deleted. deleteLater waits until the sheet has finished emitting its signal.
  connect(sheet, &design::SheetOverlay::closed, sheet, &QObject::deleteLater);
  sheet->open();
}

void HomePage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), isDark() ? kDarkBackground : kLightBackground);
  const QString asset = wallpaperAsset();
  if (asset.isEmpty()) {
    return;
  }
  // The picture is cached at page size, so ordinary repaints reuse it and a resize loads it again.
  // A null result leaves the plain background.
  if (wallpaper_.size() != size()) {
    wallpaper_ = HomeAssets::load(asset, size());
  }
  if (!wallpaper_.isNull()) {
    painter.setOpacity(wallpaperOpacity());
    painter.drawImage(rect(), wallpaper_);
  }
}

void HomePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = width() >= kWideFrom;
  // Only crossing the 760 pixel limit redoes the look: going from 760 to 759 does, going from 900
  // to 800 does not. wide_ starts as true, so a first size below the limit also counts as a
  // crossing.
  if (wide != wide_) {
    wide_ = wide;
    applyLook();
  }
}

void HomePage::mousePressEvent(QMouseEvent* event) {
  // A press on empty page area ends the search, since a plain widget would not take the focus from
  // the field by itself.
  unfocusSearch();
  QWidget::mousePressEvent(event);
}

void HomePage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    wallpaper_ = QImage();
    applyLook();
  }
}

bool HomePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == searchBox_->field() &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    // Qt has already moved the focus when these events arrive, so updatePanel can rely on
    // hasFocus. The event still goes on to the field.
    onFocusChanged(event->type() == QEvent::FocusIn);
  }
  if (watched == searchBox_->field() && event->type() == QEvent::KeyPress && panel_->isVisible()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
      // A held key moves the highlight one row only. Its repeats are swallowed too, so they do not
      // reach the field as caret moves.
      if (!key->isAutoRepeat()) stepHighlight(key->key() == Qt::Key_Down ? 1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void HomePage::stepHighlight(int step) {
  panel_->setHighlighted(OmniboxDisplay::stepHighlight(
      panel_->highlighted(), static_cast<int>(suggestions_.size()), panel_->hasAskRow(), step));
}

void HomePage::applyLook() {
  const bool dark = isDark();
  // Set before the refreshLook calls, so that a child asking homeIsDark during them gets the new
  // answer.
  setProperty(kHomeDarkProperty, dark);
  searchBox_->refreshLook();
  panel_->refreshLook();
  if (discover_) {
    discover_->refreshLook();
  }
  const int markHeight = wide_ ? 30 : 26;
  wordmark_->setPixmap(
      QPixmap::fromImage(HomeAssets::load(wordmarkAsset(), HomeAssets::wordmarkSize(markHeight))));
  greeting_->setFont(design::TextScale::font(this, wide_ ? 40 : 30, QFont::Bold));
  greeting_->setAlignment(wide_ ? Qt::AlignHCenter : Qt::AlignLeft);
  greeting_->setStyleSheet(
      QStringLiteral("color: %1;").arg(dark ? QStringLiteral("#F4F4F6") : QStringLiteral("#141416")));
  columnLayout_->setContentsMargins(wide_ ? 40 : 16, wide_ ? 72 : 28, wide_ ? 40 : 16, 32);
  columnLayout_->setSpacing(wide_ ? 18 : 12);
  searchBox_->setWide(wide_);
  if (quickActions_) quickActions_->setWide(wide_);
  fitSections();
  if (discover_) {
    discover_->setWide(wide_);
  }
  update();
}

// The box, the panel and the card read best at a comfortable measure: the column narrows on wide pages.
void HomePage::fitSections() { column_->setMaximumWidth(wide_ ? kWideColumnWidth : kMaxColumnWidth); }

void HomePage::setPrivate(bool isPrivate) {
  if (isPrivate == private_) {
    return;
  }
  private_ = isPrivate;
  // A lookup that resumes while the page is private needs no separate stop, because isCurrent also
  // tests private_.
  showDiscover(!private_);
  updatePanel();
}

// There is one home page for all tabs, but each tab's search box is its own: a new tab starts empty,
// and a tab shown again gets back what the user left in it.
void HomePage::followActiveTab(const TabManagerState& tabs) {
  for (auto it = drafts_.begin(); it != drafts_.end();) {
    // erase returns the next entry, so the iterator is advanced by hand only when the draft's tab
    // is still open.
    it = tabs.indexOf(it.key()) < 0 ? drafts_.erase(it) : std::next(it);
  }
  const QString active = tabs.activeTabId.value_or(QString());
  if (active == shownTabId_) return;
  QLineEdit* field = searchBox_->field();
  const bool leftOpen = tabs.indexOf(shownTabId_) >= 0;
  // A user name with a password is kept for no tab: it is never opened or searched, and would only come back.
  const QString left = foundation::holdsAPassword(field->text()) ? QString() : field->text();
  // A draft is stored only if it differs from an empty box in search mode, which is what a tab
  // without a draft gets back anyway. A tab that was closed leaves none.
  if (leftOpen && (!left.isEmpty() || mode_ != HomeSearchMode::search)) {
    drafts_.insert(shownTabId_, {left, mode_});
  }
  shownTabId_ = active;
  // take removes the entry, since the field itself now holds the text. Leaving tab A with "qt"
  // stores it, and returning to A moves it back into the box.
  const SearchDraft draft = drafts_.take(active);
  field->setText(draft.text);
  // Comes after setText because chooseMode reads the field, both for the ask row and for a new
  // lookup when the field has the focus.
  chooseMode(draft.mode);
}

// The agent's task card and the news go together: neither shows while the active tab is private.
void HomePage::showDiscover(bool show) {
  // Calling this twice with the same value changes nothing, as discover_ stands for both cards:
  // they are created and deleted together.
  if (show && !discover_) {
    yourWork_ = new YourWorkCard(
        container_.read(app::agentProvider),
        [this] {
          if (callbacks_.onAskAi) callbacks_.onAskAi(QString());
        },
        column_);
    // Positions are looked up rather than fixed. With greeting, box, panel and actions at 0 to 3,
    // this card goes to 4 and the news to 5, both ahead of the closing stretch.
    columnLayout_->insertWidget(columnLayout_->indexOf(tryThese_) + 1, yourWork_);
    discover_ = new DiscoverCard(
        container_,
        [this](const QString& url) {
          if (callbacks_.onOpenUrl) {
            callbacks_.onOpenUrl(url);
          }
        },
        column_);
    // A card created later has missed earlier applyLook calls, so it is told the current width
    // class here.
    discover_->setWide(wide_);
    columnLayout_->insertWidget(columnLayout_->indexOf(yourWork_) + 1, discover_);
  } else if (!show && discover_) {
    delete discover_;
    discover_ = nullptr;
    delete yourWork_;
    yourWork_ = nullptr;
  }
}

QWidget* HomePage::buildQuickActions() {
  auto* section = new QWidget(column_);
  section->setObjectName(QStringLiteral("home-try-these"));
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(10);
  auto* heading = new QHBoxLayout();
  heading->addWidget(page_kit::plainLabel(QStringLiteral("Try these"), 16, QFont::DemiBold, section));
  heading->addStretch();
  auto* seeMore = new TextButton(QStringLiteral("See more"), section);
  seeMore->setObjectName(QStringLiteral("home-see-more"));
  seeMore_ = seeMore;
  connect(seeMore, &QAbstractButton::clicked, this, [this] { setShowAllActions(!showAllActions_); });
  heading->addWidget(seeMore);
  layout->addLayout(heading);
  quickActions_ = new QuickActionGrid(section);
  if (quickActions_) quickActions_->setWide(wide_);
  connect(quickActions_, &QuickActionGrid::chosen, this, [this](const HomeQuickAction& action) {
    foundation::spawn(startAction(action), QStringLiteral("Starting a quick action"));
  });
  layout->addWidget(quickActions_);
  return section;
}

void HomePage::setShowAllActions(bool showAll) {
  showAllActions_ = showAll;
  seeMore_->setText(showAll ? QStringLiteral("Show less") : QStringLiteral("See more"));
  quickActions_->setShowAll(showAll);
}

// The action is taken by value because the coroutine goes on long after the signal that passed it
// by reference has returned.
QCoro::Task<void> HomePage::startAction(HomeQuickAction action) {
  const QPointer<HomePage> self(this);
  // The dialog belongs to the window, not to the page, so either can disappear while the other
  // lives. Both are held through QPointer and tested after the wait.
  QPointer<QuickActionDialog> dialog = new QuickActionDialog(action, window());
  const int result = co_await design::openDialog(dialog);
  if (!dialog) co_return;
  const QString answer = dialog->answer();
  // Released once its closing animation has run.
  QTimer::singleShot(300, dialog, &QObject::deleteLater);
  // Tested only after the dialog's deletion is scheduled, so the dialog is released even if the
  // page is gone or the user cancelled.
  if (!self || result != QDialog::Accepted) co_return;
  const std::optional<QString> prompt = action.prompt(answer);
  if (prompt && callbacks_.onStartAgentTask) callbacks_.onStartAgentTask(*prompt);
}

void HomePage::setSuggestions(QList<HomeSuggestion> rows) {
  suggestions_ = std::move(rows);
  // Whether to offer the ask row depends on the text in the field now, not on the rows, so the
  // panel may have that row with no suggestions at all.
  panel_->setRows(suggestions_, services::OmniboxChoice::offersToAsk(searchBox_->field()->text()));
  updatePanel();
}

void HomePage::updatePanel() {
  panel_->setVisible(searchBox_->field()->hasFocus() && !private_ && mode_ == HomeSearchMode::search);
}

void HomePage::chooseMode(HomeSearchMode mode) {
  // Raised in both modes, so a lookup begun before the switch cannot fill the list after it.
  ++suggestionRequest_;
  mode_ = mode;
  panel_->setNote(std::nullopt);
  searchBox_->setMode(mode);
  setSuggestions({});
  if (mode == HomeSearchMode::search && searchBox_->field()->hasFocus()) {
    startSuggestions();
  }
}

void HomePage::onValueChanged() {
  // The number goes up at once rather than when the timer fires, so an answer to the older text is
  // refused during the delay too. start() also restarts a running timer: edits at 0 and 80 ms give
  // one lookup at 200 ms.
  ++suggestionRequest_;
  debounce_.start();
}

void HomePage::onFocusChanged(bool gained) {
  updatePanel();
  if (gained) {
    // Focus skips the typing delay, so rows are looked up as soon as the box is entered.
    startSuggestions();
  }
}

void HomePage::startSuggestions() {
  foundation::spawn(updateSuggestions(), QStringLiteral("home suggestions"));
}

QString HomePage::activeTabId() const {
  return container_.read(tabManagerProvider)->state().activeTabId.value_or(QString());
}

// Tells a waiting lookup whether its rows are still wanted. If request 7 is waiting and a key
// press raises the counter to 8, request 7 is refused even though tab and mode are unchanged.
bool HomePage::isCurrent(quint64 request, const QString& tabId) const {
  return suggestionRequest_ == request && activeTabId() == tabId && !private_ &&
         mode_ == HomeSearchMode::search;
}

QCoro::Task<void> HomePage::updateSuggestions() {
  // Taken before the first wait. After a wait the token must be tested before isCurrent, because
  // isCurrent reads members of a page that may no longer exist.
  const foundation::async::LifetimeToken life = life_.token();
  const quint64 request = ++suggestionRequest_;
  const QString tabId = activeTabId();
  // Number and tab have just been read, so this fails only for a private page or a mode other than
  // search; the list is then emptied.
  if (!isCurrent(request, tabId)) {
    setSuggestions({});
    co_return;
  }
  const std::shared_ptr<app::PrivacySettingsNotifier> privacy = container_.read(app::privacySettingsProvider);
  try {
    co_await privacy->ready();
  } catch (const std::exception& error) {
    // A failed read does not stop the lookup; it goes on with the state the notifier holds.
    qWarning() << "Privacy settings could not be read:" << error.what();
  }
  if (!life || !isCurrent(request, tabId)) {
    co_return;
  }
  const QString query = searchBox_->field()->text().trimmed();
  // History rows are the new tab's shortcuts into recent browsing, which the user may switch off.
  const QList<HistoryEntry> history = privacy->state().showRecentBrowsing
                                          ? container_.read(app::historyProvider)->state()
                                          : QList<HistoryEntry>();
  if (query.isEmpty()) {
    const std::shared_ptr<storage::LocalStore> store = container_.read(app::localStoreProvider);
    QStringList recent;
    try {
      // If this fails, recent stays empty and the rows are built from the history alone.
      recent = co_await store->loadRecentSearches();
    } catch (const std::exception& error) {
      qWarning() << "Recent searches could not be read:" << error.what();
    }
    if (life && isCurrent(request, tabId)) {
      setSuggestions(HomeSuggestionRows::forEmptyBox(recent, history).shown());
    }
    co_return;
  }
  const HomeSuggestionSources sources{history, container_.read(app::bookmarkProvider)->state(),
                                      container_.read(tabManagerProvider)->state().tabs};
  HomeSuggestionRows rows = HomeSuggestionRows::forQuery(query, sources);
  // The local rows appear without waiting for the remote source, and they stay if that source
  // fails.
  setSuggestions(rows.shown());
  // Completions serve a search: an address or a path being typed stays on this machine, with whatever token
  // or file name it holds, as in the address field.
  if (!services::OmniboxChoice::sendsForCompletions(query)) co_return;
  const std::shared_ptr<services::SuggestionSource> remote = container_.read(homePageSuggestionsProvider);
  QStringList completions;
  try {
    completions = co_await remote->getSuggestions(query);
  } catch (const std::exception& error) {
    qWarning() << "Home suggestions failed:" << error.what();
    co_return;
  }
  if (!life || !isCurrent(request, tabId) || searchBox_->field()->text().trimmed() != query) {
    co_return;
  }
  // Extends the same rows object that was shown above, so the completions join the local rows
  // instead of replacing them.
  rows.addRemote(completions);
  setSuggestions(rows.shown());
}

// The row is taken by value on purpose: submit passes an element of suggestions_, and
// setSuggestions({}) below replaces that list while the row is still needed.
void HomePage::selectSuggestion(HomeSuggestion row) {
  unfocusSearch();
  setSuggestions({});
  if (row.isWebSearch) {
    if (callbacks_.onSearch) callbacks_.onSearch(row.value);
    return;
  }
  if (row.isUrl) {
    if (callbacks_.onOpenUrl) {
      callbacks_.onOpenUrl(row.value);
    }
    return;
  }
  // unfocusSearch has hidden the panel by now, so submit does not read the highlighted row again
  // and come back here.
  submit(row.value);
}

void HomePage::submit(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    focusSearch();
    return;
  }
  if (mode_ == HomeSearchMode::search && panel_->isVisible()) {
    // The row the keys picked.
    const int picked = panel_->highlighted();
    const int rows = static_cast<int>(suggestions_.size());
    // Highlights 0 to rows - 1 are suggestions, and the value rows is the ask row. With three
    // suggestions, 0 to 2 pick one of them and 3 asks the assistant.
    if (picked >= 0 && picked < rows) {
      selectSuggestion(suggestions_.at(picked));
      return;
    }
    if (picked == rows && panel_->hasAskRow()) {
      askAi();
      return;
    }
  }
  // Text the user chooses for stays in the box, with the line under it. A private tab's box shows no panel:
  // such text goes on to the address field, which asks there.
  if (mode_ == HomeSearchMode::search && !private_) {
    if (std::optional<services::OmniboxNote> note = services::OmniboxChoice::noteOnEnter(trimmed)) {
      // The focus comes first because updatePanel shows the panel, and with it the note, only
      // while the field is focused. Nothing is sent until the user chooses.
      focusSearch();
      panel_->setNote(note);
      updatePanel();
      return;
    }
  }
  // Text the browser tells about stays in the box, which keeps the keys, to be fixed.
  if (mode_ == HomeSearchMode::search && OmniboxSubmit::refusal(trimmed)) {
    // The callback gets the text, but the box is neither unfocused nor are its suggestions
    // cleared, unlike on the normal path below.
    if (callbacks_.onSubmit) callbacks_.onSubmit(trimmed);
    return;
  }
  foundation::spawn(speech_->cancel(), QStringLiteral("Cancelling voice input"));
  unfocusSearch();
  setSuggestions({});
  // The assistant mode passes by the three search-mode checks above, so its text arrives here as
  // typed, apart from trimming.
  const auto& callback = mode_ == HomeSearchMode::ai ? callbacks_.onAskAi : callbacks_.onSubmit;
  if (callback) {
    callback(trimmed);
  }
}

void HomePage::searchTheWeb(const QString& text) {
  unfocusSearch();
  setSuggestions({});
  // An empty text still closes the panel but starts no search.
  if (!text.isEmpty() && callbacks_.onSearch) callbacks_.onSearch(text);
}

void HomePage::askAi() {
  const QString text = searchBox_->field()->text().trimmed();
  unfocusSearch();
  setSuggestions({});
  // Empty text is passed on as well, since the callback then just opens the assistant.
  if (callbacks_.onAskAi) {
    callbacks_.onAskAi(text);
  }
}

void HomePage::voice() {
  if (callbacks_.onShowMessage) {
    callbacks_.onShowMessage(services::SpeechService::unavailableNote());
  }
}

void HomePage::unfocusSearch() {
  searchBox_->field()->clearFocus();
  panel_->setNote(std::nullopt);
  // Called directly because clearFocus sends no event when the field had no focus, and the event
  // filter would then not update the panel.
  updatePanel();
}

}  // namespace varnel::browser
