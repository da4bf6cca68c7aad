/*
 * Runs a form review in one dialog with two steps: editors for the fields, then a read-only list
 * of the values from which one fill can be allowed. The state object holds the values, the chosen
 * form and the step; the widgets in the scroll area only picture it, and rebuild replaces them
 * when the step, the form or the saved details change. Typing goes straight into the state without
 * a rebuild. The review coroutine opens the dialog, waits for it to finish and hands back what
 * allowFilling stored.
 */
#include "varnel/browser/widgets/form_review_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel_design/kit/eliding_combo_box.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/varnel_theme.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel::browser {

using services::LocalFormField;

namespace {

// Beyond this the content scrolls instead of making the dialog taller.
constexpr int kMaxScrollHeight = 520;
// Space above each field, doubled above the footer.
constexpr int kFieldGap = 6;
// Room left between the dialog and the edges of the widget it opened over.
constexpr int kParentMargin = 8;

const QString kEditNotice = QStringLiteral(
    "These details stay in the browser review flow. The AI does not receive them. Passwords, OTPs, CAPTCHA "
    "and "
    "payment verification fields stay manual.");
const QString kReviewNotice = QStringLiteral(
    "The website can receive these details as fields are filled. Check the destination and each value. This "
    "will not submit the form.");

// Both steps mark a required field this way: "Email" becomes "Email *".
QString fieldLabel(const LocalFormField& field) {
  return field.required ? field.label + QStringLiteral(" *") : field.label;
}

// Types other than email and tel get only the base hints, no prediction and no automatic capitals.
// Hints steer an input method such as an on-screen keyboard; they do not check the value.
Qt::InputMethodHints hintsFor(const QString& type) {
  Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  if (type == u"email") hints |= Qt::ImhEmailCharactersOnly;
  if (type == u"tel") hints |= Qt::ImhDialableCharactersOnly;
  return hints;
}

QPushButton* button(const QString& text, const QString& objectName, QWidget* parent) {
  auto* pushButton = new QPushButton(text, parent);
  pushButton->setObjectName(objectName);
  // Push buttons in a dialog are auto-default unless told otherwise and would become the default
  // by taking focus. With that off, the default stays the one rebuild picks for the step.
  pushButton->setAutoDefault(false);
  return pushButton;
}

}  // namespace

// The buttons stand outside the scroll area and last as long as the dialog, while the content is
// remade by each rebuild. The first rebuild uses the scroll area, all four buttons and the guard,
// so it must come after they are made.
FormReviewDialog::FormReviewDialog(const QString& origin, QList<LocalFormField> fields,
                                   QList<ManualFormField> manualFields,
                                   QList<services::AutomationProfile> profiles, QWidget* parent)
    : QDialog(parent),
      state_(origin, std::move(fields), std::move(manualFields)),
      profiles_(std::move(profiles)) {
  setObjectName(QStringLiteral("form-review-dialog"));
  auto* column = new QVBoxLayout(this);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("form-review-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  // The content has a fixed width and cannot be scrolled sideways, so the scroll bar's width is
  // added; without it the bar would cover the right edge of the content.
  scroll_->setMinimumWidth(kContentWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  column->addWidget(scroll_, 1);

  auto* buttons = new QHBoxLayout();
  buttons_ = buttons;
  buttons->addStretch(1);
  cancel_ = button(QStringLiteral("Cancel"), QStringLiteral("form-review-cancel"), this);
  edit_ = button(QStringLiteral("Edit details"), QStringLiteral("form-review-edit"), this);
  next_ = button(QStringLiteral("Review details"), QStringLiteral("form-review-next"), this);
  allow_ = button(QStringLiteral("Allow filling once"), QStringLiteral("form-review-allow"), this);
  for (QPushButton* pushButton : {cancel_, edit_, next_, allow_}) buttons->addWidget(pushButton);
  column->addLayout(buttons);

  connect(cancel_, &QPushButton::clicked, this, &FormReviewDialog::reject);
  connect(next_, &QPushButton::clicked, this, &FormReviewDialog::reviewDetails);
  connect(edit_, &QPushButton::clicked, this, [this] {
    state_.edit();
    rebuild();
  });
  connect(allow_, &QPushButton::clicked, this, &FormReviewDialog::allowFilling);
  // The agent asks at a moment a page may have brought about: each button waits for the user's own act.
  // Enter in a field moves on to the review; on the review it presses the button that has the keys, as it
  // opens "Edit details".
  guard_ = new SurfaceGuard(this);
  guard_->guard(next_, SurfaceGuard::Choice::keeps);
  guard_->guard(edit_, SurfaceGuard::Choice::keeps);
  guard_->guard(cancel_, SurfaceGuard::Choice::keeps);
  guard_->guard(allow_, SurfaceGuard::Choice::acts);
  rebuild();
  page_kit::dressAsPanel(this);
  // Resize and move events go to the parent alone; watching them lets the dialog refit itself when
  // the parent changes.
  if (parent) parent->installEventFilter(this);
}

// The base class places the dialog over its parent here, so the fit has to follow it. It is also
// the first fit that can move the dialog, as fitParent sets only the size limits while it is
// hidden.
void FormReviewDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  fitParent();
}

// The parent's events are only observed: the base class's answer is returned, so they still reach
// the parent.
bool FormReviewDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    fitParent();
  }
  return QDialog::eventFilter(watched, event);
}

// Works in global coordinates and settles the heights before the position, because the clamping at
// the end needs the final frame size. It does nothing without a parent or before the scroll area
// has content.
void FormReviewDialog::fitParent() {
  const QWidget* area = parentWidget();
  if (!area || !scroll_->widget()) return;
  const QRect room = QRect(area->mapToGlobal(QPoint(0, 0)), area->size())
                         .adjusted(kParentMargin, kParentMargin, -kParentMargin, -kParentMargin);
  const QMargins margins = layout()->contentsMargins();
  // The height that everything except the scroll area needs.
  const int besideScroll =
      margins.top() + margins.bottom() + layout()->spacing() + buttons_->sizeHint().height();
  const int wanted = std::min(scroll_->widget()->sizeHint().height(), kMaxScrollHeight);
  // With a parent 400 high the room is 384; if the rest takes 84, content that wants 450 gets a
  // minimum of 300 and scrolls. A parent too low even for the buttons gives 0 rather than a
  // negative height.
  scroll_->setMinimumHeight(std::clamp(room.height() - besideScroll, 0, wanted));
  // The least height the layout asks of the dialog follows at once, so that a smaller widget can take it.
  layout()->activate();
  // The rest's own height is the lower bound, so the buttons keep their space even over a very low
  // parent.
  setMaximumHeight(std::max(room.height(), besideScroll));
  if (!isVisible()) return;
  if (height() > maximumHeight()) resize(width(), maximumHeight());
  const QRect frame = frameGeometry();
  // QRect::right() is one less than left plus width, hence the + 1. For a room from 8 to 607 and a
  // frame 400 wide, x may run from 8 to 208. When the frame is wider than the room, the inner max
  // makes both bounds room.left(), which keeps them in order for clamp and the left edge in view.
  const int x = std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
  const int y = std::clamp(frame.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
  if (QPoint(x, y) != frame.topLeft()) move(x, y);
}

QCoro::Task<std::optional<services::ReviewedFormValues>> FormReviewDialog::review(
    QWidget* parent, QString origin, QList<LocalFormField> fields, QList<ManualFormField> manualFields,
    QList<services::AutomationProfile> profiles) {
  QPointer<FormReviewDialog> dialog =
      new FormReviewDialog(origin, std::move(fields), std::move(manualFields), std::move(profiles), parent);
  const int code = co_await design::openDialog(dialog);
  // The parent may destroy the dialog while this coroutine waits; the QPointer is then null, and
  // the answer is the same as for a cancelled review.
  if (!dialog) co_return std::nullopt;
  std::optional<services::ReviewedFormValues> reviewed =
      code == QDialog::Accepted ? dialog->reviewed() : std::nullopt;
  // The values were copied out above, so the dialog can go. Deleting it later lets a handler of
  // the dialog that is still running return first.
  dialog->deleteLater();
  co_return reviewed;
}

// Replaces the content from the state, then brings the title, buttons, default and focus in line
// with the step. Call it after a change to the state that alters what is shown, but not for
// typing, as it would destroy the editor in use.
void FormReviewDialog::rebuild() {
  // The old content may be the sender of the signal that led here, so it goes away later; it leaves the
  // dialog at once so that nothing finds its widgets in the meantime.
  if (QWidget* old = scroll_->takeWidget()) {
    // takeWidget gives up ownership of the old content, so deleting it is left to this code.
    old->hide();
    old->deleteLater();
  }
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("form-review-content"));
  content->setFixedWidth(kContentWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  if (state_.reviewing()) {
    addReviewStep(column);
  } else {
    addEditStep(column);
  }
  addFooter(column);
  column->addStretch(1);
  // The content needs its layout before it is handed over, and fitParent below needs it in place.
  // The scroll area owns it from here until the next takeWidget.
  scroll_->setWidget(content);
  // The dialog grows with its content up to a height that fits a small screen and the widget it opened
  // over; beyond it, it scrolls.
  scroll_->setMinimumHeight(std::min(content->sizeHint().height(), kMaxScrollHeight));
  fitParent();
  // The error stands in the footer, below all the fields, where a long form would leave it out of
  // view.
  if (auto* error = content->findChild<QLabel*>(QStringLiteral("form-review-error"))) {
    scroll_->ensureWidgetVisible(error);
  }

  const bool reviewing = state_.reviewing();
  setWindowTitle(reviewing ? QStringLiteral("Review before filling") : QStringLiteral("Fill this form"));
  next_->setVisible(!reviewing);
  edit_->setVisible(reviewing);
  allow_->setVisible(reviewing);
  // The button that has the keys as a step opens is the one drawn as its default: "Review details" behind
  // the fields, "Edit details" on the review.
  next_->setDefault(!reviewing);
  edit_->setDefault(reviewing);
  // What is to be filled is new to the user: the fill waits until it could be read and the pointer was
  // brought to it since, whatever rested or clicked where "Review details" was.
  if (reviewing) guard_->restart();
  // The keys go to the first field to fill; on the review, to "Edit details", never to the fill itself.
  if (reviewing) edit_->setFocus(Qt::OtherFocusReason);
  // On the review the list is empty, so the focus set above stays. While editing, the first line
  // edit or combo box found takes it; the choosers, when present, were added ahead of the fields.
  for (QWidget* widget : reviewing ? QList<QWidget*>() : content->findChildren<QWidget*>()) {
    if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget)) continue;
    widget->setFocus(Qt::OtherFocusReason);
    break;
  }
}

QLabel* FormReviewDialog::addText(QVBoxLayout* column, const QString& text, const QString& objectName) {
  // No parent is needed: the column already belongs to the content widget, which becomes the
  // label's parent when it is added.
  auto* label = new QLabel(text);
  // QLabel guesses the format by default, so a page's text holding tags could be drawn as rich
  // text; as plain text the tags show as characters.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  column->addWidget(label);
  return label;
}

void FormReviewDialog::addTitle(QVBoxLayout* column, const QString& text) {
  QLabel* title = page_kit::dialogTitle(text, this);
  title->setObjectName(QStringLiteral("form-review-title"));
  title->setWordWrap(true);
  column->addWidget(title);
}

void FormReviewDialog::addEditStep(QVBoxLayout* column) {
  addTitle(column, QStringLiteral("Fill this form"));
  addText(column, state_.origin(), QStringLiteral("form-review-origin"));
  addText(column, kEditNotice);

  const QList<FormChoice> choices = state_.formChoices();
  // A single form was already chosen when the state was built. With several, no fields are shown
  // until the user picks one, since fields() is empty until then.
  if (choices.size() > 1) {
    auto* chooser = new design::ElidingComboBox();
    chooser->setObjectName(QStringLiteral("form-review-form-chooser"));
    chooser->setAccessibleName(QStringLiteral("Choose a form"));
    chooser->setPlaceholderText(QStringLiteral("Choose a form"));
    for (const FormChoice& choice : choices) chooser->addItem(choice.text, choice.formId);
    // An index of -1 selects nothing, which lets the placeholder show.
    chooser->setCurrentIndex(state_.chosenFormId() ? chooser->findData(*state_.chosenFormId()) : -1);
    // Unlike currentIndexChanged, activated reports only the user's own choice, so setting the
    // index in code starts no rebuild.
    connect(chooser, &QComboBox::activated, this, [this, chooser](int index) {
      state_.chooseForm(chooser->itemData(index).toString());
      rebuild();
    });
    column->addWidget(chooser);
  }

  // Saved details go into the fields of the chosen form, so they are offered only once there is
  // one.
  if (!profiles_.isEmpty() && state_.chosenFormId()) {
    auto* saved = new design::ElidingComboBox();
    saved->setObjectName(QStringLiteral("form-review-profile"));
    saved->setAccessibleName(QStringLiteral("Use saved details (optional)"));
    saved->setPlaceholderText(QStringLiteral("Use saved details (optional)"));
    for (const services::AutomationProfile& profile : profiles_) saved->addItem(profile.name);
    saved->setCurrentIndex(profileIndex_);
    connect(saved, &QComboBox::activated, this, &FormReviewDialog::chooseProfile);
    column->addWidget(saved);
  }

  for (const LocalFormField& field : state_.fields()) addFieldEditor(column, field);
}

// Fields with options get a combo box, the others a line edit. Each writes its change into the
// state under the field's id, so no later step has to collect values from the widgets.
void FormReviewDialog::addFieldEditor(QVBoxLayout* column, const LocalFormField& field) {
  column->addSpacing(kFieldGap);
  QLabel* label = addText(column, fieldLabel(field));
  const QString name = QStringLiteral("form-review-field-") + field.id;
  if (!field.options.isEmpty()) {
    auto* options = new design::ElidingComboBox();
    options->setObjectName(name);
    options->setAccessibleName(field.label);
    for (const services::LocalFormOption& option : field.options)
      options->addItem(option.label, option.value);
    options->setCurrentIndex(state_.selectedOption(field));
    // The id is copied into the handler because the field belongs to a temporary list that is gone
    // by the time the user acts.
    connect(options, &QComboBox::activated, this, [this, options, id = field.id](int index) {
      state_.setValue(id, options->itemData(index).toString());
    });
    label->setBuddy(options);
    column->addWidget(options);
    return;
  }
  auto* editor = new QLineEdit(state_.value(field.id));
  editor->setObjectName(name);
  editor->setAccessibleName(field.label);
  // Typing stops at the limit that the state checks too; the state's check also covers values from
  // the page or saved details.
  editor->setMaxLength(static_cast<int>(FormReviewState::kMaxValueLength));
  editor->setInputMethodHints(hintsFor(field.type));
  connect(editor, &QLineEdit::textEdited, this,
          [this, id = field.id](const QString& text) { state_.setValue(id, text); });
  label->setBuddy(editor);
  column->addWidget(editor);
}

// Reads the values from the state, not from the editors, which rebuild has already taken away.
// Fields left empty are listed as well, so the user sees the whole form.
void FormReviewDialog::addReviewStep(QVBoxLayout* column) {
  addTitle(column, QStringLiteral("Review before filling"));
  addText(column, state_.origin(), QStringLiteral("form-review-origin"));
  addText(column, kReviewNotice);
  for (const LocalFormField& field : state_.fields()) {
    column->addSpacing(kFieldGap);
    addText(column, fieldLabel(field));
    const QString entered = state_.value(field.id);
    // An empty value is left out of the result, hence the words in its place.
    QLabel* value = addText(column, entered.isEmpty() ? QStringLiteral("Leave unchanged") : entered,
                            QStringLiteral("form-review-value-") + field.id);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont valueFont = value->font();
    valueFont.setBold(true);
    value->setFont(valueFont);
  }
}

// Ends both steps. The destination comes from the chosen form and may differ from the origin shown
// at the top.
void FormReviewDialog::addFooter(QVBoxLayout* column) {
  column->addSpacing(kFieldGap * 2);
  if (state_.chosenFormId()) {
    addText(column, QStringLiteral("Form destination: ") + state_.destination(),
            QStringLiteral("form-review-destination"));
  }
  const QStringList manual = state_.manualLabels();
  if (!manual.isEmpty()) {
    addText(column, QStringLiteral("Fill manually on the page:"));
    for (const QString& label : manual)
      addText(column, QStringLiteral("• ") + label, QStringLiteral("form-review-manual"));
  }
  if (const std::optional<QString>& error = state_.error()) {
    QLabel* errorLabel = addText(column, *error, QStringLiteral("form-review-error"));
    // Lightness runs from 0 to 255: a window colour of 40 takes the dark theme's error colour, one
    // of 240 the light theme's.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const design::Argb color = (dark ? design::varnelDarkTheme() : design::varnelLightTheme()).scheme.error;
    QPalette errorPalette = errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    errorLabel->setPalette(errorPalette);
  }
}

// Saved values replace what the user already typed in the fields they match. The rebuild is needed
// because existing editors keep the text they were made with.
void FormReviewDialog::chooseProfile(int index) {
  if (index < 0 || index >= profiles_.size()) return;
  profileIndex_ = index;
  state_.useProfile(profiles_[index]);
  rebuild();
}

// The rebuild runs whether or not next() succeeds: it shows the review after a success and the
// error after a refusal.
void FormReviewDialog::reviewDetails() {
  state_.next();
  rebuild();
}

// Does nothing outside the review step, so a fill is allowed only from the step that lists the
// values. The result must be stored before accept, since review reads it once the dialog has
// finished.
void FormReviewDialog::allowFilling() {
  if (!state_.reviewing()) return;
  reviewed_ = state_.result();
  accept();
}

}  // namespace varnel::browser
