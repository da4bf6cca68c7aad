/*
 * Builds the menu's widgets from a set of inputs and replaces them only when something visible
 * differs. setInputs stores the inputs and compares their BrowserMenuLook with the one in built_;
 * a difference makes rebuild() create a whole new body with header, quick actions and scrolling
 * list. Entries don't hold the browser's actions themselves but wrappers from live(), which read
 * inputs_ when clicked, so fresh actions reach existing widgets. A rebuild can start from a click
 * inside the old body, so that body is hidden and deleted later. scroll_ and the rows exist only
 * after the first build.
 */
#include "varnel/browser/widgets/browser_menu.h"

#include "varnel/browser/home/home_assets.h"
#include "varnel/browser/home/home_glyphs.h"
#include "varnel/browser/widgets/browser_menu_row.h"
#include "varnel/browser/widgets/menu_glyphs.h"
#include "varnel/browser/widgets/olvek_ai_icon.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/browser_icon_button.h"

#include <array>
#include <cstdint>

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// This and the next two functions bring three glyph families to the one IconPainter signature that
// rows and quick actions take. The glyph is captured by value because the painter is called long
// after the function has returned.
IconPainter menuGlyph(MenuGlyph glyph) {
  return
      [glyph](QPainter& p, const QRectF& box, const QColor& color) { paintMenuGlyph(p, glyph, box, color); };
}

IconPainter homeGlyph(HomeGlyph glyph) {
  return
      [glyph](QPainter& p, const QRectF& box, const QColor& color) { paintHomeGlyph(p, glyph, box, color); };
}

IconPainter symbol(design::BrowserSymbol glyph) {
  return [glyph](QPainter& p, const QRectF& box, const QColor& color) {
    design::paintBrowserSymbol(p, glyph, box, color);
  };
}

// The product wordmark, its letters in the theme's text colour, announced as the image "VARNEL".
class MenuWordmark : public QWidget {
 public:
  explicit MenuWordmark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("browser-menu-wordmark"));
    setAccessibleName(QStringLiteral("VARNEL"));
    setFixedSize(120, 28);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Light letters on a dark theme. The image is not tinted as a whole: that would paint the
    // coloured mark beside the letters as a solid block.
    const bool dark = palette().color(QPalette::WindowText).lightnessF() > 0.5;
    // Fits the wordmark into the widget without distorting it: a size of 140 by 28 would become
    // 120 by 24 and be drawn 2 pixels down.
    const QSize fitted = HomeAssets::wordmarkSize(28).scaled(size(), Qt::KeepAspectRatio);
    const QImage image =
        HomeAssets::load(dark ? HomeAssets::kWordmarkLight : HomeAssets::kWordmarkDark, fitted);
    // Without an image the widget stays blank but keeps its fixed place in the header.
    if (image.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, (height() - fitted.height()) / 2), image);
  }
};

// A thin rule in the text colour, faint, on either theme. Painted rather than styled, as a style sheet of
// its own makes each rule style itself apart.
class MenuRule : public QWidget {
 public:
  explicit MenuRule(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.12);
    QPainter(this).fillRect(rect(), line);
  }
};

// Fills what every row needs; callers set the hint, count, chevron or an extra widget on the
// result before they hand it to a row.
MenuRowContent rowContent(IconPainter icon, const QString& label, MenuAction action) {
  MenuRowContent content;
  content.icon = std::move(icon);
  content.label = label;
  content.onTap = std::move(action);
  return content;
}

// The hat-and-glasses glyph that leads "New Incognito tab".
IconPainter incognito() {
  return [](QPainter& p, const QRectF& box, const QColor& color) { design::paintIncognito(p, box, color); };
}

// Every action of the inputs, each with its bit in a look: one left out here would leave its entry enabled or
// not as the menu was first built.
constexpr std::array<MenuAction BrowserMenuInputs::*, 33> kMenuActions{
    &BrowserMenuInputs::onBack,
    &BrowserMenuInputs::onForward,
    &BrowserMenuInputs::onReload,
    &BrowserMenuInputs::onStop,
    &BrowserMenuInputs::onHome,
    &BrowserMenuInputs::onBookmarks,
    &BrowserMenuInputs::onHistory,
    &BrowserMenuInputs::onDownloads,
    &BrowserMenuInputs::onReadingList,
    &BrowserMenuInputs::onScreenshot,
    &BrowserMenuInputs::onSaveAsPdf,
    &BrowserMenuInputs::onFindInPage,
    &BrowserMenuInputs::onTranslate,
    &BrowserMenuInputs::onAskAssistant,
    &BrowserMenuInputs::onExtensions,
    &BrowserMenuInputs::onToggleDesktopSite,
    &BrowserMenuInputs::onSettings,
    &BrowserMenuInputs::onExit,
    &BrowserMenuInputs::onAccount,
    &BrowserMenuInputs::onClose,
    &BrowserMenuInputs::onTabs,
    &BrowserMenuInputs::onToggleBookmark,
    &BrowserMenuInputs::onAddToGroup,
    &BrowserMenuInputs::onSignIn,
    &BrowserMenuInputs::onNewTab,
    &BrowserMenuInputs::onNewIncognitoTab,
    &BrowserMenuInputs::onShare,
    &BrowserMenuInputs::onOpenExternal,
    &BrowserMenuInputs::onDeveloperTools,
    &BrowserMenuInputs::onPasswords,
    &BrowserMenuInputs::onScheduledResearch,
    &BrowserMenuInputs::onHelp,
    &BrowserMenuInputs::onCustomizeWallpaper};

}  // namespace

BrowserMenuLook BrowserMenuLook::of(const BrowserMenuInputs& inputs, bool moreToolsOpen) {
  BrowserMenuLook look;
  // Copies only the BrowserMenuShown part of the inputs. The actions are left out because
  // std::function objects can't be compared with each other; the bits below record just whether
  // each is set.
  look.shown = inputs;
  look.moreToolsOpen = moreToolsOpen;
  for (std::size_t i = 0; i < kMenuActions.size(); ++i) {
    // Bit i stands for entry i of kMenuActions: with only the first three actions set the value is
    // 1 + 2 + 4 = 7. The 1 has to be 64 bits wide, as the last entry shifts it by 32. Swapping one
    // action for another leaves the bits equal, which needs no rebuild thanks to live().
    if (inputs.*kMenuActions[i]) look.actions |= std::uint64_t{1} << i;
  }
  return look;
}

// The column holds nothing until the first setInputs or setMoreToolsOpen, which then gives it a
// body.
BrowserMenu::BrowserMenu(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("browser-menu"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}

void BrowserMenu::setInputs(BrowserMenuInputs inputs) {
  inputs_ = std::move(inputs);
  // An empty built_ differs from any look, so the first call and the first one after a palette,
  // font or style change build the widgets.
  if (built_ != BrowserMenuLook::of(inputs_, moreToolsOpen_)) {
    rebuild();
    return;
  }
  // The switch turns itself over when clicked; the browser's answer is what it shows.
  if (desktopSwitch_) desktopSwitch_->setChecked(inputs_.desktopSite);
}

void BrowserMenu::showAfresh(BrowserMenuInputs inputs) {
  // Cleared before setInputs, so that one comparison covers both changes and the body is built at
  // most once.
  moreToolsOpen_ = false;
  setInputs(std::move(inputs));
  // Comes last because a rebuild carries the old scroll position over. scroll_ is set by now,
  // since a menu without a body is built by setInputs.
  scroll_->verticalScrollBar()->setValue(0);
}

void BrowserMenu::setMoreToolsOpen(bool open) {
  moreToolsOpen_ = open;
  if (built_ != BrowserMenuLook::of(inputs_, moreToolsOpen_)) rebuild();
  // Its rows open below it at the end of the list, past the sheet's bottom: the list scrolls to show them,
  // once the list just built has its place.
  if (open) {
    // Queued so that it runs from the event loop, after this call has returned. With the menu as
    // context, the call is dropped if the menu is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, scroll = QPointer<QScrollArea>(scroll_)] {
          // Skips the scrolling if another rebuild has replaced the list meanwhile or "More tools"
          // was closed again. The QPointer turns null when its list is deleted, so it can't match
          // the current one by accident.
          if (scroll != scroll_ || !moreToolsOpen_) return;
          // The order matters: the last row is brought into view first, then "More tools", which
          // therefore wins when the sheet is too short for both.
          if (BrowserMenuRow* last = row(QStringLiteral("Exit"))) scroll_->ensureWidgetVisible(last, 0, 0);
          if (BrowserMenuRow* more = row(QStringLiteral("More tools")))
            scroll_->ensureWidgetVisible(more, 0, 0);
        },
        Qt::QueuedConnection);
  }
}

// Only marks the widgets as outdated; the next setInputs or setMoreToolsOpen builds them again.
void BrowserMenu::changeEvent(QEvent* event) {
  // The widgets took their colours and fonts when they were built.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
      event->type() == QEvent::StyleChange)
    built_.reset();
  QWidget::changeEvent(event);
}

// Returns an empty function when the action is absent, so a row or button can tell at build time
// that it has nothing to call. Otherwise the wrapper looks the action up in inputs_ at each click.
// It holds a bare pointer to the menu, so it must not outlive it.
MenuAction BrowserMenu::live(MenuAction BrowserMenuInputs::*member) const {
  if (!(inputs_.*member)) return {};
  return [this, member] {
    // Held apart from the inputs, which the action may replace.
    const MenuAction action = inputs_.*member;
    // Checked again, as inputs_ may have changed since the wrapper was made.
    if (action) action();
  };
}

void BrowserMenu::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  int scrolled = 0;
  // The list position is read from the old scroll area before scroll_ moves on to the new one.
  if (body_) {
    scrolled = scroll_->verticalScrollBar()->value();
    body_->hide();
    // Deleted from the event loop, since the click that led here may still be running in one of
    // its widgets.
    body_->deleteLater();
    // The old body remains a child until it is deleted; without its name, a search by object name
    // finds only the new one.
    body_->setObjectName(QString());
    scroll_->setObjectName(QString());
  }
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("browser-menu-body"));
  auto* inner = new QVBoxLayout(body_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(0);
  buildHeader(inner);
  buildQuickActions(inner);
  addRule(inner);

  // Only the list goes into the scroll area; the header and quick actions above it stay in place.
  auto* scroll = new QScrollArea(body_);
  scroll_ = scroll;
  scroll->setObjectName(QStringLiteral("browser-menu-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* listHost = new QWidget(scroll);
  auto* list = new QVBoxLayout(listHost);
  list->setContentsMargins(0, 4, 0, 12);
  list->setSpacing(0);
  buildList(list);
  // Takes up spare height, so a short list keeps its rows together at the top.
  list->addStretch(1);
  scroll->setWidget(listHost);
  inner->addWidget(scroll, 1);
  column->addWidget(body_);
  scroll->verticalScrollBar()->setValue(scrolled);
  // Recorded once everything is built, from the same inputs and flag the widgets were made with.
  built_ = BrowserMenuLook::of(inputs_, moreToolsOpen_);
}

void BrowserMenu::buildHeader(QVBoxLayout* column) {
  auto* header = new QHBoxLayout();
  header->setContentsMargins(16, 12, 8, 8);
  header->addWidget(new MenuWordmark(body_));
  header->addStretch(1);
  header->addWidget(new design::BrowserIconButton(design::BrowserSymbol::close, QStringLiteral("Close menu"),
                                                  live(&BrowserMenuInputs::onClose), false, 40, body_));
  column->addLayout(header);
}

void BrowserMenu::buildQuickActions(QVBoxLayout* column) {
  const BrowserMenuInputs& in = inputs_;
  auto* row = new QHBoxLayout();
  row->setContentsMargins(12, 4, 12, 12);
  row->setSpacing(4);
  // An entry that can't act now gets an empty action even if the browser supplied one: with
  // canGoBack false, Back receives none although onBack is set.
  auto add = [&](IconPainter icon, const QString& label, MenuAction BrowserMenuInputs::*action, bool enabled,
                 bool selected) {
    row->addWidget(
        new MenuQuickAction(std::move(icon), label, enabled ? live(action) : MenuAction(), selected, body_),
        1, Qt::AlignCenter);
  };
  // The order of these calls fixes the indexes of quickAction(): Back 0, Forward 1, bookmark 2,
  // Downloads 3, and 4 for reload or stop. The rule between them is another type and isn't
  // counted.
  add(symbol(design::BrowserSymbol::back), QStringLiteral("Back"), &BrowserMenuInputs::onBack, in.canGoBack,
      false);
  add(symbol(design::BrowserSymbol::forward), QStringLiteral("Forward"), &BrowserMenuInputs::onForward,
      in.canGoForward, false);
  auto* rule = new MenuRule(body_);
  rule->setFixedSize(1, 28);
  row->addWidget(rule, 0, Qt::AlignCenter);
  add(menuGlyph(in.isBookmarked ? MenuGlyph::starFilled : MenuGlyph::starOutline),
      in.isBookmarked ? QStringLiteral("Remove bookmark") : QStringLiteral("Bookmark page"),
      &BrowserMenuInputs::onToggleBookmark, in.hasWebPage, in.isBookmarked);
  add(menuGlyph(MenuGlyph::download), QStringLiteral("Downloads"), &BrowserMenuInputs::onDownloads, true,
      false);
  // Exactly one of the two is added, so index 4 exists in either state.
  if (in.isLoading) {
    add(symbol(design::BrowserSymbol::close), QStringLiteral("Stop loading"), &BrowserMenuInputs::onStop,
        in.hasWebPage, false);
  } else {
    add(symbol(design::BrowserSymbol::reload), QStringLiteral("Reload"), &BrowserMenuInputs::onReload,
        in.hasWebPage, false);
  }
  column->addLayout(row);
}

// Used above the list as well as between its groups. The upright rule of the quick actions is made
// separately and doesn't carry this name.
void BrowserMenu::addRule(QVBoxLayout* list) {
  auto* rule = new MenuRule(body_);
  rule->setObjectName(QStringLiteral("browser-menu-rule"));
  rule->setFixedHeight(1);
  list->addWidget(rule);
}

void BrowserMenu::buildList(QVBoxLayout* list) {
  const BrowserMenuInputs& in = inputs_;
  const bool hints = in.showHints;
  auto hint = [hints](const char* text) {
    return hints ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
  };
  // Leaves the row in the list without an action while the tab shows no web page.
  auto webOnly = [&in](const MenuAction& action) { return in.hasWebPage ? action : MenuAction(); };
  // Adding the row to the layout moves it from body_ to the list's host, which itself ends up
  // inside body_, so row() still finds it there.
  auto add = [&](MenuRowContent content) { list->addWidget(new BrowserMenuRow(std::move(content), body_)); };
  // A count of 0 is passed on as a value, while an absent one stays absent: downloadCount is a
  // plain int and always gives a number, bookmarkCount may give none.
  auto chevronRow = [&](IconPainter icon, const QString& label, const MenuAction& action,
                        std::optional<int> count = std::nullopt) {
    MenuRowContent content = rowContent(std::move(icon), label, action);
    content.showChevron = true;
    content.count = count;
    add(std::move(content));
  };

  MenuRowContent newTab = rowContent(symbol(design::BrowserSymbol::plus), QStringLiteral("New tab"),
                                     live(&BrowserMenuInputs::onNewTab));
  newTab.hint = hint("Ctrl + T");
  add(std::move(newTab));
  chevronRow(menuGlyph(MenuGlyph::home), QStringLiteral("Home"), live(&BrowserMenuInputs::onHome));
  // Left out entirely without its action, unlike rows such as Home, which are added either way.
  if (in.onScheduledResearch)
    chevronRow(homeGlyph(HomeGlyph::clock), QStringLiteral("Scheduled research"),
               live(&BrowserMenuInputs::onScheduledResearch));
  chevronRow(menuGlyph(MenuGlyph::tabs), QStringLiteral("Tabs"), live(&BrowserMenuInputs::onTabs),
             in.tabCount);
  MenuRowContent incognitoTab = rowContent(incognito(), QStringLiteral("New Incognito tab"),
                                           live(&BrowserMenuInputs::onNewIncognitoTab));
  incognitoTab.hint = hint("Ctrl + Shift + N");
  add(std::move(incognitoTab));
  chevronRow(menuGlyph(MenuGlyph::group), QStringLiteral("Add tab to group"),
             live(&BrowserMenuInputs::onAddToGroup));
  addRule(list);

  MenuRowContent ask = rowContent({}, QStringLiteral("Ask Olvek"), live(&BrowserMenuInputs::onAskAssistant));
  // A ready-made widget leads this row, so its painter above is left empty.
  ask.leading = new OlvekAiIcon(24);
  ask.showChevron = true;
  ask.emphasized = true;
  add(std::move(ask));
  addRule(list);

  MenuRowContent find = rowContent(symbol(design::BrowserSymbol::search), QStringLiteral("Find on page"),
                                   webOnly(live(&BrowserMenuInputs::onFindInPage)));
  find.hint = hint("Ctrl + F");
  add(std::move(find));
  chevronRow(menuGlyph(MenuGlyph::translate), QStringLiteral("Translate"),
             webOnly(live(&BrowserMenuInputs::onTranslate)));
  addRule(list);

  chevronRow(homeGlyph(HomeGlyph::bookmark), QStringLiteral("Bookmarks"),
             live(&BrowserMenuInputs::onBookmarks), in.bookmarkCount);
  chevronRow(menuGlyph(MenuGlyph::history), QStringLiteral("History"), live(&BrowserMenuInputs::onHistory),
             in.historyCount);
  chevronRow(menuGlyph(MenuGlyph::download), QStringLiteral("Downloads"),
             live(&BrowserMenuInputs::onDownloads), in.downloadCount);
  chevronRow(homeGlyph(HomeGlyph::article), QStringLiteral("Reading list"),
             live(&BrowserMenuInputs::onReadingList), in.readingListCount);
  addRule(list);

  chevronRow(menuGlyph(MenuGlyph::camera), QStringLiteral("Screenshot"),
             webOnly(live(&BrowserMenuInputs::onScreenshot)));
  chevronRow(menuGlyph(MenuGlyph::pdf), QStringLiteral("Save as PDF"),
             webOnly(live(&BrowserMenuInputs::onSaveAsPdf)));
  chevronRow(menuGlyph(MenuGlyph::share), QStringLiteral("Share"),
             webOnly(live(&BrowserMenuInputs::onShare)));
  addRule(list);

  chevronRow(menuGlyph(MenuGlyph::extension), QStringLiteral("Extensions"),
             live(&BrowserMenuInputs::onExtensions));
  auto* desktopSwitch = new QCheckBox();
  // Kept for setInputs, which corrects the switch without a rebuild.
  desktopSwitch_ = desktopSwitch;
  desktopSwitch->setObjectName(QStringLiteral("desktop-site-switch"));
  desktopSwitch->setAccessibleName(QStringLiteral("Desktop site"));
  desktopSwitch->setChecked(in.desktopSite);
  desktopSwitch->setEnabled(in.hasWebPage);
  // Connected to clicked, which setChecked doesn't emit, so a correction from setInputs never
  // calls the browser's action again.
  if (in.hasWebPage && in.onToggleDesktopSite)
    connect(desktopSwitch, &QCheckBox::clicked, this,
            [toggle = live(&BrowserMenuInputs::onToggleDesktopSite)] { toggle(); });
  // The row gets the same action as its switch.
  MenuRowContent desktop = rowContent(menuGlyph(MenuGlyph::monitor), QStringLiteral("Desktop site"),
                                      webOnly(live(&BrowserMenuInputs::onToggleDesktopSite)));
  desktop.trailing = desktopSwitch;
  add(std::move(desktop));
  chevronRow(menuGlyph(MenuGlyph::gear), QStringLiteral("Settings"), live(&BrowserMenuInputs::onSettings));
  addRule(list);

  chevronRow(menuGlyph(MenuGlyph::key), QStringLiteral("Passwords"), live(&BrowserMenuInputs::onPasswords));
  chevronRow(menuGlyph(MenuGlyph::help), QStringLiteral("Help & feedback"), live(&BrowserMenuInputs::onHelp));
  chevronRow(menuGlyph(MenuGlyph::wallpaper), QStringLiteral("Customize wallpaper"),
             live(&BrowserMenuInputs::onCustomizeWallpaper));
  addRule(list);

  // The label changes with the state, so row() finds only the one that fits signedIn.
  if (in.signedIn) {
    chevronRow(menuGlyph(MenuGlyph::person), QStringLiteral("Your account"),
               live(&BrowserMenuInputs::onAccount));
  } else {
    chevronRow(menuGlyph(MenuGlyph::person), QStringLiteral("Sign in (Free)"),
               live(&BrowserMenuInputs::onSignIn));
  }
  MenuRowContent more =
      rowContent(symbol(design::BrowserSymbol::chevron), QStringLiteral("More tools"), [this] {
        // Toggling rebuilds the list, this row included, so it waits until the row's click has
        // been handled. The flag is read when the queued call runs, not when the click arrives.
        QMetaObject::invokeMethod(
            this, [this] { setMoreToolsOpen(!moreToolsOpen_); }, Qt::QueuedConnection);
      });
  add(std::move(more));
  if (!moreToolsOpen_) return;
  // A second row with this label: row() returns the first match, the one near the top of the list.
  chevronRow(menuGlyph(MenuGlyph::home), QStringLiteral("Home"), live(&BrowserMenuInputs::onHome));
  if (in.onOpenExternal)
    chevronRow(menuGlyph(MenuGlyph::openExternal), QStringLiteral("Open in external app"),
               live(&BrowserMenuInputs::onOpenExternal));
  if (in.onDeveloperTools)
    chevronRow(menuGlyph(MenuGlyph::code), QStringLiteral("Developer tools"),
               live(&BrowserMenuInputs::onDeveloperTools));
  // Has to stay the last row and be added without a condition, because setMoreToolsOpen finds the
  // end of the list by this label.
  chevronRow(menuGlyph(MenuGlyph::exit), QStringLiteral("Exit"), live(&BrowserMenuInputs::onExit));
}

// Compares the whole label, case included, and returns the first match, or null before the first
// build. The pointer is good only until the next rebuild.
BrowserMenuRow* BrowserMenu::row(const QString& label) const {
  if (!body_) return nullptr;
  for (BrowserMenuRow* row : body_->findChildren<BrowserMenuRow*>()) {
    if (row->label() == label) return row;
  }
  return nullptr;
}

MenuQuickAction* BrowserMenu::quickAction(int index) const {
  if (!body_) return nullptr;
  const QList<MenuQuickAction*> actions = body_->findChildren<MenuQuickAction*>();
  // Any index outside the built actions gives null: with five of them, -1 and 5 both do.
  return index >= 0 && index < actions.size() ? actions.at(index) : nullptr;
}

}  // namespace varnel::browser
