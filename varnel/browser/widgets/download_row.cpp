/*
 * Shows one download and carries out what the user does with it. setItem stores new data and apply
 * derives look_ from it, which the widgets, the options menu and the click handling then follow.
 * Pause and resume call the notifier directly; the other actions pass through runAction, which
 * starts a task and returns at once. Such a task can outlive the row, so the static coroutines
 * hold their own copies of the id and names and reach the row through a QPointer that may have
 * become null.
 */
#include "varnel/browser/widgets/download_row.h"

#include "foundation/async/spawn.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/widgets/download_delete_question.h"
#include "varnel/browser/widgets/download_glyphs.h"
#include "varnel/browser/widgets/download_progress_line.h"
#include "varnel/browser/widgets/download_tile.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/browser/widgets/rename_download_dialog.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel/services/download_notifier.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace varnel::browser {

namespace {

constexpr QSize kButton{36, 36};

design::IconButton* iconButton(const char* key, const QString& tooltip, design::IconButton::Glyph glyph,
                               QWidget* parent) {
  auto* button = new design::IconButton(std::move(glyph), tooltip, kButton, parent);
  button->setObjectName(QLatin1String(key));
  // Half of the 36 pixel side, which makes the button's shape a circle.
  button->setCornerRadius(18);
  return button;
}

design::IconButton::Glyph downloadGlyph(DownloadGlyph glyph) {
  // The glyph is captured by value because the button calls this painter long after the function
  // has returned.
  return [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    paintDownloadGlyph(painter, glyph, box, color);
  };
}

QLabel* plainLabel(const char* key, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(key));
  // By default QLabel guesses the format, and text that looks like HTML would be rendered as such.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// A question with a cancel and one confirming button, shown without a nested event loop; true when
// the confirming button was pressed.
QCoro::Task<bool> ask(QPointer<QWidget> parent, QString key, QString title, QString text, QString confirm) {
  // Without a parent nobody can be asked, and that counts as a no.
  if (!parent) co_return false;
  QPointer<QMessageBox> box = new QMessageBox(parent);
  box->setObjectName(key);
  box->setWindowTitle(title);
  box->setText(title);
  box->setInformativeText(text);
  box->setTextFormat(Qt::PlainText);
  // The text names files as the page or the disk named them: never read as markup.
  if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    informative->setTextFormat(Qt::PlainText);
  QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* yes = box->addButton(confirm, QMessageBox::AcceptRole);
  yes->setObjectName(key + QStringLiteral("-confirm"));
  page_kit::dressAsPanel(box);
  // The file came from a page, and the question may come up under a second click of the one that asked
  // for it: opening or deleting it takes the user's own act, and Enter presses "Cancel" until the user
  // moves to the other button.
  box->setDefaultButton(cancel);
  auto* guard = new SurfaceGuard(box);
  guard->guard(cancel, SurfaceGuard::Choice::keeps);
  guard->guard(yes, SurfaceGuard::Choice::acts);
  co_await design::openDialog(box);
  // The box is a child of the parent and can be deleted with it while the question is open; this
  // too counts as a no.
  if (!box) co_return false;
  // The clicked button decides rather than the result code, which QMessageBox does not define for
  // custom buttons.
  const bool confirmed = box->clickedButton() == yes;
  box->deleteLater();
  co_return confirmed;
}

}  // namespace

DownloadRow::DownloadRow(foundation::ProviderContainer& container, DownloadItem item, bool compact,
                         std::function<void()> onOpenDownloads, QWidget* parent)
    : QWidget(parent),
      downloads_(container.read(services::downloadProvider)),
      location_(container.read(app::downloadLocationProvider)),
      item_(std::move(item)),
      compact_(compact),
      onOpenDownloads_(std::move(onOpenDownloads)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  // Must come first: apply and applyForm write to the widgets and the layout created here.
  build();
  apply();
  applyForm();
}

void DownloadRow::build() {
  layout_ = new QHBoxLayout(this);
  layout_->setSpacing(12);

  tile_ = new DownloadTile(this);
  layout_->addWidget(tile_, 0, Qt::AlignTop);

  auto* text = new QVBoxLayout();
  text->setSpacing(3);
  name_ = new design::ElidedLabel({}, 2, this);
  name_->setObjectName(QStringLiteral("download-name"));
  name_->setFont(design::TextScale::font(this, 14, QFont::Medium));
  // The ignored width lets the row become narrower than the name; the label then elides instead of
  // forcing the card wider.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // A narrow card cuts the size and state with an ellipsis rather than mid-letter.
  meta_ = new design::ElidedLabel({}, 1, this);
  meta_->setObjectName(QStringLiteral("download-meta"));
  meta_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  meta_->setFont(design::TextScale::font(this, 12));
  page_kit::setTextColor(meta_, palette().color(QPalette::PlaceholderText));
  progress_ = new DownloadProgressLine(this);
  warning_ = plainLabel("download-warning", this);
  error_ = plainLabel("download-error", this);
  // Keeps a long error to about two lines, so that it cannot stretch the row without limit.
  error_->setMaximumHeight(error_->fontMetrics().lineSpacing() * 2 + 2);
  for (QLabel* label : {warning_, error_}) {
    label->setFont(design::TextScale::font(this, 12));
    page_kit::setTextColor(label, errorColor());
  }
  text->addWidget(name_);
  text->addWidget(meta_);
  text->addWidget(progress_);
  text->addWidget(warning_);
  text->addWidget(error_);
  layout_->addLayout(text, 1);

  toggle_ = iconButton("download-toggle", QStringLiteral("Pause download"),
                       downloadGlyph(DownloadGlyph::pause), this);
  check_ = new PaintedIcon(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintChromeGlyph(painter, design::ChromeGlyph::check, box, color);
      },
      20, QColor::fromRgba(DownloadRowLook::kFinishedCheck), this);
  check_->setObjectName(QStringLiteral("download-done"));
  cancel_ = iconButton(
      "download-cancel", QStringLiteral("Cancel download"),
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(painter, design::BrowserSymbol::close, box, color);
      },
      this);
  retry_ = iconButton(
      "download-retry", QStringLiteral("Retry download"),
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(painter, design::BrowserSymbol::reload, box, color);
      },
      this);
  options_ = iconButton(
      "download-options", QStringLiteral("Download options"),
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintChromeGlyph(painter, design::ChromeGlyph::moreVertical, box, color);
      },
      this);
  // All controls are added once, and apply later just switches their visibility, as a hidden
  // widget takes no room in the layout. options_ is not switched and stays in place in every
  // state.
  for (QWidget* control : {static_cast<QWidget*>(toggle_), check_, static_cast<QWidget*>(cancel_),
                           static_cast<QWidget*>(retry_), static_cast<QWidget*>(options_)}) {
    layout_->addWidget(control, 0, Qt::AlignVCenter);
  }

  // Reads item_ at the moment of the click, so the call fits the latest setItem and not the state
  // at build time.
  connect(toggle_, &QAbstractButton::clicked, this, [this] {
    if (item_.isPaused) {
      downloads_->resume(item_.id);
    } else {
      downloads_->pause(item_.id);
    }
  });
  connect(cancel_, &QAbstractButton::clicked, this, [this] { runAction(QStringLiteral("cancel")); });
  connect(retry_, &QAbstractButton::clicked, this, [this] { runAction(QStringLiteral("retry")); });
  connect(options_, &QAbstractButton::clicked, this,
          [this] { design::popUpBeside(optionsMenu(), options_); });
}

// The new item may have another id: the object name and the question whether it can pause follow
// it, while tasks already started keep the id they were given.
void DownloadRow::setItem(const DownloadItem& item) {
  item_ = item;
  apply();
}

void DownloadRow::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  applyForm();
}

// Computes the whole look anew and writes it to the widgets, so that nothing of the previous state
// is left behind. It changes neither line limits nor margins, which depend on the form alone.
void DownloadRow::apply() {
  look_ = DownloadRowLook::of(item_, downloads_->canPause(item_.id));
  setObjectName(QStringLiteral("download-open-") + item_.id);
  const QColor accent = QColor::fromRgba(look_.accent);
  tile_->setLook(look_.image ? DownloadGlyph::image : DownloadGlyph::document, accent);
  name_->setText(look_.name);
  meta_->setText(look_.sizeText + QStringLiteral(" \u00B7 ") + look_.stateText);
  // Hiding the line also stops its animation timer, so a download that is not running costs no
  // repaints.
  progress_->setVisible(look_.running);
  progress_->setColor(accent);
  // Without a value the line shows its moving segment.
  progress_->setProgress(look_.progress);
  warning_->setVisible(look_.warning.has_value());
  warning_->setText(look_.warning.value_or(QString()));
  error_->setVisible(look_.error.has_value());
  error_->setText(look_.error.value_or(QString()));

  toggle_->setVisible(look_.toggle != DownloadRowLook::Toggle::none);
  const bool resume = look_.toggle == DownloadRowLook::Toggle::resume;
  const QString toggleText = resume ? QStringLiteral("Resume download") : QStringLiteral("Pause download");
  // The tooltip serves as the record of which form the button has, so the glyph is replaced just
  // when pause and resume swap. build starts with the pause text and the pause glyph together,
  // which keeps the two in step from the first call.
  if (toggle_->toolTip() != toggleText) {
    toggle_->setToolTip(toggleText);
    toggle_->setAccessibleName(toggleText);
    toggle_->setGlyph(downloadGlyph(resume ? DownloadGlyph::play : DownloadGlyph::pause));
  }
  check_->setVisible(look_.finished);
  cancel_->setVisible(look_.showCancel);
  retry_->setVisible(look_.showRetry);
}

void DownloadRow::applyForm() {
  name_->setMaxLines(compact_ ? 2 : 4);
  if (compact_) {
    layout_->setContentsMargins(0, 4, 0, 4);
  } else {
    layout_->setContentsMargins(18, 18, 18, 18);
  }
  // paintEvent draws a hover fill in the compact form and a divider in the other, so a change of
  // form needs a repaint.
  update();
}

QColor DownloadRow::errorColor() const {
  // Lightness runs from 0 to 255: a white window gives 255 and the deep red, a black one gives 0
  // and the paler red, which stays readable on it.
  const bool dark = palette().color(QPalette::Window).lightness() < 128;
  return QColor::fromRgba(dark ? 0xFFCF6679 : 0xFFB00020);
}

// Built anew for each click, so the enabled entries match look_ at that moment; the menu deletes
// itself when it closes.
QMenu* DownloadRow::optionsMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("download-options-menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  design::applyMenuLook(menu, this);
  QAction* share = menu->addAction(QStringLiteral("Share"));
  share->setEnabled(false);
  QAction* rename = menu->addAction(QStringLiteral("Rename"));
  rename->setEnabled(look_.renameEnabled);
  connect(rename, &QAction::triggered, this, [this] { runAction(QStringLiteral("rename")); });
  QAction* remove = menu->addAction(QStringLiteral("Delete"));
  remove->setEnabled(look_.deleteEnabled);
  connect(remove, &QAction::triggered, this, [this] { runAction(QStringLiteral("delete")); });
  return menu;
}

// Maps an action name to its task; a name not listed here does nothing. What the task needs later
// is copied now, because the row may get another item or be deleted before the task ends.
void DownloadRow::runAction(const QString& action) {
  const QPointer<DownloadRow> self(this);
  const QString id = item_.id;
  if (action == u"open") {
    // The name is captured at the tap, so the question names the file the user tapped even if the
    // row shows another item by then. confirmOpen takes the assessment by value, so its coroutine
    // does not depend on the reference passed in here.
    ConfirmRisk confirm = [self, storedName =
                                     item_.fileName](const security::DownloadSafetyAssessment& assessment) {
      return confirmOpen(self, storedName, assessment);
    };
    foundation::spawn(open(self, downloads_, id, std::move(confirm)), QStringLiteral("Opening a download"));
  } else if (action == u"rename") {
    // Holds the notifier and the id instead of the row, so a later setItem cannot turn this into a
    // rename of another download.
    OnRename onRename = [downloads = downloads_, id](const QString& name) {
      return downloads->renameFile(id, name);
    };
    foundation::spawn(rename(self, item_.fileName, std::move(onRename)),
                      QStringLiteral("Renaming a download"));
  } else if (action == u"delete") {
    // The question uses the name as the row shows it, while opening and renaming use the stored
    // file name.
    foundation::spawn(remove(self, downloads_, id, look_.name), QStringLiteral("Deleting a download"));
  } else if (action == u"cancel") {
    foundation::spawn(downloads_->cancel(id), QStringLiteral("Cancelling a download"));
  } else if (action == u"retry") {
    // The location setting is read now, so a retry follows the folder setting in force at the
    // click.
    foundation::spawn(retry(self, downloads_, id, location_->state(), item_.isPrivate),
                      QStringLiteral("Retrying a download"));
  }
}

// If the row is gone the failure stays silent, since the search for a message bar starts from the
// row.
void DownloadRow::reportFailure(const QPointer<DownloadRow>& self, bool done) {
  if (!done && self) tell(messagesFor(self.data()), kActionFailed);
}

// Climbs from the widget through its parents and returns the first message bar that is a direct
// child of one of them, so the nearest bar wins. Looking at direct children only keeps a bar deep
// inside a neighbouring branch from being taken. The result is null when there is none, and tell
// then does nothing.
QPointer<design::MessageBar> DownloadRow::messagesFor(QWidget* row) {
  for (QWidget* holder = row; holder; holder = holder->parentWidget()) {
    if (auto* bar = holder->findChild<design::MessageBar*>(QString(), Qt::FindDirectChildrenOnly)) return bar;
  }
  return nullptr;
}

void DownloadRow::tell(const QPointer<design::MessageBar>& messages, const QString& message) {
  if (messages) messages->queue().show(message, design::MessageQueue::kLong);
}

QCoro::Task<void> DownloadRow::open(QPointer<DownloadRow> self, Downloads downloads, QString id,
                                    ConfirmRisk confirm) {
  bool opened = false;
  try {
    // An exception and a false result are treated alike: both lead to the same message.
    opened = co_await downloads->openReviewedFile(id, std::move(confirm));
  } catch (const std::exception&) {
    opened = false;
  }
  reportFailure(self, opened);
}

QCoro::Task<bool> DownloadRow::confirmOpen(QPointer<DownloadRow> self, QString storedName,
                                           security::DownloadSafetyAssessment assessment) {
  // The row may have been deleted before the confirmation is requested; the file is then not
  // confirmed for opening.
  if (!self) co_return false;
  const QString text = storedName + QStringLiteral("\n\n") +
                       assessment.warning.value_or(QStringLiteral("The file needs manual review.")) +
                       QStringLiteral("\nOpening it uses the system file handler and may run code.");
  co_return co_await ask(self.data(), QStringLiteral("download-open-dialog"),
                         QStringLiteral("Open this file?"), text, QStringLiteral("Open with system handler"));
}

QCoro::Task<void> DownloadRow::rename(QPointer<DownloadRow> self, QString storedName, OnRename onRename) {
  if (!self) co_return;
  // A child of the row, so it disappears with it; the QPointer shows this after the wait, and
  // deleteLater is called just on a dialog that still exists.
  QPointer<RenameDownloadDialog> dialog = new RenameDownloadDialog(storedName, std::move(onRename), self);
  co_await design::openDialog(dialog);
  if (dialog) dialog->deleteLater();
}

// Runs in three steps: check the file, ask a question worded after that check, then remove what
// the question announced. A check that throws leaves check empty, and the question is still asked
// on that basis.
QCoro::Task<void> DownloadRow::remove(QPointer<DownloadRow> self, Downloads downloads, QString id,
                                      QString shownName) {
  std::optional<services::DownloadFileCheck> check;
  try {
    check = co_await downloads->checkFile(id);
  } catch (const std::exception&) {
    check.reset();
  }
  if (!self) co_return;
  // The row goes with the record: a word on the file is left where the user is.
  const QPointer<design::MessageBar> messages = messagesFor(self.data());
  const DownloadDeleteQuestion question = DownloadDeleteQuestion::of(shownName, check);
  const bool confirmed = co_await ask(self.data(), QStringLiteral("download-delete-dialog"), question.title,
                                      question.text, question.confirm);
  // Also the way out when the row was deleted while the question was open, because the box goes
  // with its parent and ask then returns false.
  if (!confirmed) co_return;
  using Manager = services::DownloadManager;
  // The answer does what the question said, whatever the file has become meanwhile.
  const Manager::Removal removal =
      question.deletesFile ? Manager::Removal::fileAndDownload : Manager::Removal::downloadOnly;
  auto done = Manager::Deletion::refused;
  try {
    done = co_await downloads->deleteFile(id, removal);
  } catch (const std::exception&) {
    done = Manager::Deletion::refused;
  }
  // An exception during deletion counts as a refusal. With downloadOnly a kept file is the
  // expected outcome and needs no message.
  if (done == Manager::Deletion::refused) {
    tell(messages, kActionFailed);
  } else if (done == Manager::Deletion::fileKept && question.deletesFile) {
    // The file changed between the question and the deletion: the user was told it would go.
    tell(messages, DownloadDeleteQuestion::kFileKept);
  }
}

QCoro::Task<void> DownloadRow::retry(QPointer<DownloadRow> self, Downloads downloads, QString id,
                                     QString setting, bool isPrivate) {
  bool started = false;
  try {
    // Resolving the folder shares the try block with the retry: if it throws, no retry is
    // attempted and the user gets the same failure message.
    const QString folder = co_await services::DownloadManager::resolveDirectory(setting, isPrivate);
    started = co_await downloads->retry(id, folder);
  } catch (const std::exception&) {
    started = false;
  }
  reportFailure(self, started);
}

void DownloadRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (compact_ && hovered_) {
    // A faint tint of the text colour darkens a light theme and lightens a dark one, so no
    // separate hover colour is needed.
    QColor feedback = palette().color(QPalette::WindowText);
    feedback.setAlphaF(0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(feedback);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
  }
  if (!compact_) {
    QColor divider = palette().color(QPalette::Mid);
    divider.setAlphaF(0.55);
    painter.setPen(QPen(divider, 1));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }
}

void DownloadRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The event is not passed on, so it stays accepted and the matching release comes to this row;
  // the base class would ignore it and let it go to the parent.
  pressed_ = true;
}

void DownloadRow::mouseReleaseEvent(QMouseEvent* event) {
  // A left release clears pressed_ even when it lands outside the row, so a press that is dragged
  // away triggers nothing, now or on a later release. Other buttons end the test before the
  // exchange and leave pressed_ as it is.
  if (event->button() != Qt::LeftButton || !std::exchange(pressed_, false) ||
      !rect().contains(event->position().toPoint())) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // The look decides whether a tap opens the file. Otherwise the tap leads to the downloads page,
  // or does nothing when no callback was given.
  if (look_.tapOpensFile) {
    runAction(QStringLiteral("open"));
  } else if (onOpenDownloads_) {
    onOpenDownloads_();
  }
}

void DownloadRow::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // paintEvent reads this flag, so each change is followed by a repaint.
  hovered_ = true;
  update();
}

void DownloadRow::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovered_ = false;
  update();
}

}  // namespace varnel::browser
