/*
 * Shows the browser profiles as a scrolling list, with a floating button that adds one. Rows are
 * not updated in place: the page listens to the profile list and to the active id, and a change in
 * either runs rebuild, which discards the rows and makes new ones from the current state of both.
 * A tap only sets the active id, and a swipe asks allowDelete before it starts the deletion, so
 * the new look arrives through those same listeners. Adding runs as a coroutine that waits for the
 * dialog and then saves.
 */
#include "varnel/pages/profiles_page.h"

#include "foundation/async/spawn.h"
#include "varnel/app/profile_notifier.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/pages/add_profile_dialog.h"
#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_page_support.h"
#include "varnel/pages/swipe_to_delete.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// The round avatar: filled for the chosen profile, light for the others.
class ProfileAvatar : public QWidget {
 public:
  ProfileAvatar(bool chosen, QWidget* parent) : QWidget(parent), chosen_(chosen) { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor violet = browser::page_kit::primary(this);
    QColor light = violet;
    light.setAlphaF(0.14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(chosen_ ? violet : light);
    painter.drawEllipse(rect());
    // The glyph is centred: a 22-pixel square placed at 9 leaves 9 pixels on the far side of the
    // 40-pixel circle.
    paintLibraryGlyph(painter, LibraryGlyph::person, QRectF(9, 9, 22, 22),
                      chosen_ ? QColor(Qt::white) : violet);
  }

 private:
  bool chosen_;
};

// A row that chooses its profile when clicked.
class ProfileRow : public QWidget {
 public:
  ProfileRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Letting go outside the row, after dragging off it, chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// Waits for the dialog, then saves what was entered. It holds its own reference to the notifier
// and only weak pointers to the widgets, because the page and the dialog can be destroyed while it
// is suspended. The profile is copied out before the dialog is scheduled for deletion, and that
// deletion happens on cancel as well as on accept.
QCoro::Task<void> addProfile(QPointer<AddProfileDialog> dialog,
                             std::shared_ptr<app::ProfileNotifier> profiles,
                             QPointer<design::MessageBar> messages) {
  const int result = co_await design::openDialog(dialog);
  if (!dialog) co_return;
  const BrowserProfile profile = dialog->profile();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return;
  saveOrTell(profiles->addProfile(profile), messages, QStringLiteral("Adding a profile"));
}

}  // namespace

ProfilePage::ProfilePage(foundation::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      profiles_(container.read(app::profileProvider)),
      activeId_(container.read(app::activeProfileIdProvider)) {
  setObjectName(QStringLiteral("profiles-page"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new browser::VarnelPageHeader(QStringLiteral("Profiles"), {}, this));
  content_ = new QStackedLayout;
  loading_ = new QWidget(this);
  auto* centre = new QVBoxLayout(loading_);
  centre->addWidget(new design::ProgressRing(32, 3, loading_), 0, Qt::AlignCenter);
  QScrollArea* scroll = scrollingColumn(listColumn_, this);
  scroll->setObjectName(QStringLiteral("profiles-list"));
  listView_ = scroll;
  content_->addWidget(loading_);
  content_->addWidget(listView_);
  // The stretch of 1 gives the list or the progress ring all the height the header leaves.
  column->addLayout(content_, 1);
  auto* add = new design::IconButton(libraryIcon(LibraryGlyph::add), QStringLiteral("Add profile"),
                                     QSize(56, 56), this);
  add->setObjectName(QStringLiteral("profiles-add"));
  add->setCornerRadius(16);
  connect(add, &QAbstractButton::clicked, this, &ProfilePage::showAddProfileDialog);
  addButton_ = add;
  messages_ = new design::MessageBar(this);

  // Draws the current state first; this needs both views and listColumn_ to exist. Both listeners
  // ignore the value they receive, since rebuild reads the list and the active id afresh. They
  // capture the page, so the subscriptions are members and must not outlive it.
  rebuild();
  profilesSubscription_ = profiles_->listen([this](const QList<BrowserProfile>&) { rebuild(); });
  activeSubscription_ = activeId_->listen([this](const QString&) { rebuild(); });
}

QWidget* ProfilePage::currentContent() const { return content_->currentWidget(); }

void ProfilePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The add button is in no layout, so it is placed by hand on each resize, 24 pixels from the
  // right and bottom edges. On a 400 by 700 page a 56-pixel button lands at 320, 620. Raising it
  // keeps it above the list.
  addButton_->move(width() - addButton_->width() - 24, height() - addButton_->height() - 24);
  addButton_->raise();
}

void ProfilePage::rebuild() {
  // The row pointers are dropped before their widgets go, so rows() never holds rows of an earlier
  // build. The widgets are deleted later rather than at once, so a row whose own handler led here
  // stays alive until that handler has returned. The layout item itself belongs to the caller
  // after takeAt; the closing stretch is an item without a widget.
  rows_.clear();
  while (QLayoutItem* item = listColumn_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const QList<BrowserProfile>& profiles = profiles_->state();
  // An empty list counts as not loaded yet, so it shows the progress ring and no empty message.
  if (profiles.isEmpty()) {
    content_->setCurrentWidget(loading_);
    return;
  }
  for (const BrowserProfile& profile : profiles) {
    // The cast relies on buildRow returning a SwipeToDelete; it has to change if buildRow ever
    // returns another widget.
    auto* row = static_cast<SwipeToDelete*>(buildRow(profile, profile.profileId == activeId_->state()));
    rows_.push_back(row);
    listColumn_->addWidget(row);
  }
  listColumn_->addStretch(1);
  content_->setCurrentWidget(listView_);
}

// Builds the tappable row and wraps it for swiping. Both callbacks copy the id, because the
// profile reference is only good during the call while the row lives on.
QWidget* ProfilePage::buildRow(const BrowserProfile& profile, bool chosen) {
  auto* row = new ProfileRow([this, id = profile.profileId] { activeId_->set(id); }, nullptr);
  row->setObjectName(QStringLiteral("profile-row"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(16, 10, 16, 10);
  line->setSpacing(14);
  line->addWidget(new ProfileAvatar(chosen, row));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* name = browser::page_kit::plainLabel(profile.name, 15, QFont::Medium, row);
  name->setObjectName(QStringLiteral("profile-name"));
  texts->addWidget(name);
  if (profile.isPrivate) {
    QLabel* kind = browser::page_kit::plainLabel(QStringLiteral("Private Profile"), 12.5, QFont::Normal, row);
    browser::page_kit::setMuted(kind);
    texts->addWidget(kind);
  }
  line->addLayout(texts, 1);
  if (chosen) {
    auto* check = new browser::PaintedIcon(libraryIcon(LibraryGlyph::check), 22, std::nullopt, row);
    check->setObjectName(QStringLiteral("profile-chosen"));
    line->addWidget(check);
  }
  // The callback's result tells the wrapper whether the swipe was accepted. True means only that
  // the deletion was started; a failure is left to saveOrTell.
  return new SwipeToDelete(
      row,
      [this, id = profile.profileId] {
        if (!allowDelete(id)) return false;
        saveOrTell(profiles_->deleteProfile(id), messages_, QStringLiteral("Deleting a profile"));
        return true;
      },
      this);
}

bool ProfilePage::allowDelete(const QString& profileId) {
  // The count is tested first, so a single profile that is also the active one gets the message
  // about the last profile; advice to switch first would be no use there.
  if (profiles_->state().size() <= 1) {
    messages_->queue().show(kLastRefused, design::MessageQueue::kLong);
    return false;
  }
  if (profileId == activeId_->state()) {
    messages_->queue().show(kActiveRefused, design::MessageQueue::kLong);
    return false;
  }
  return true;
}

void ProfilePage::showAddProfileDialog() {
  auto* dialog = new AddProfileDialog(this);
  foundation::spawn(addProfile(dialog, profiles_, messages_), QStringLiteral("Add profile dialog"));
}

}  // namespace varnel::pages
