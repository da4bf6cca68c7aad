/*
 * Builds the card for one agent task as a single column of widgets, all of it while the
 * constructor runs. One constructor works out a TaskCardView and hands it to the other, which lets
 * the view decide which blocks exist and takes the task id and the plan steps from the progress.
 * Clicks and edits leave through copies of the TaskCardActions callbacks, and an empty callback is
 * ignored. Object names must be set before the end of the constructor, where buttons are looked up
 * by name to get their SurfaceGuard.
 */
#include "varnel/browser/widgets/assistant/task_progress_card.h"

#include "varnel/browser/widgets/assistant/assistant_look.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel_design/icons/browser_icon.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace varnel::browser {

namespace {

// A plan step's 16 px status mark: an empty circle, a circled play triangle, check or pause sign.
class StepMark : public QWidget {
 public:
  // The status is fixed for the mark's life, so a changed step needs a new mark. The mark is only
  // painted, so its accessible name is what tells a screen reader the status.
  StepMark(AiTaskStepStatus status, QWidget* parent) : QWidget(parent), status_(status) {
    setFixedSize(16, 16);
    setAccessibleName(aiTaskStepStatusName(status));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool accent = status_ == AiTaskStepStatus::active || status_ == AiTaskStepStatus::completed;
    const QColor color = accent ? assistant_look::kAccent : page_kit::muted(this);
    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The box runs from 1.5 to 14.5 with its centre at 8, 8. The 1.4 px pen reaches 0.7 px beyond
    // it, so the ring spans 0.8 to 15.2 and is not cut at the 16 px edge.
    const QRectF box(1.5, 1.5, 13, 13);
    painter.drawEllipse(box);
    const QPointF c = box.center();
    switch (status_) {
      case AiTaskStepStatus::pending:
        break;
      case AiTaskStepStatus::active: {
        QPainterPath play;
        play.moveTo(c.x() - 2, c.y() - 3);
        play.lineTo(c.x() + 3, c.y());
        play.lineTo(c.x() - 2, c.y() + 3);
        play.closeSubpath();
        // The brush is set only now, after the circle is drawn: set before drawEllipse, it would
        // fill the whole circle and hide the triangle.
        painter.setBrush(color);
        painter.drawPath(play);
        break;
      }
      case AiTaskStepStatus::completed:
        painter.drawPolyline(
            QPolygonF{{c.x() - 3, c.y()}, {c.x() - 1, c.y() + 2.5}, {c.x() + 3.5, c.y() - 2.5}});
        break;
      case AiTaskStepStatus::blocked:
        painter.drawLine(QPointF(c.x() - 1.5, c.y() - 2.5), QPointF(c.x() - 1.5, c.y() + 2.5));
        painter.drawLine(QPointF(c.x() + 1.5, c.y() - 2.5), QPointF(c.x() + 1.5, c.y() + 2.5));
        break;
    }
  }

 private:
  AiTaskStepStatus status_;
};

QLabel* wrapped(const QString& text, double size, int weight, bool muted, QWidget* parent) {
  QLabel* label = page_kit::plainLabel(text, size, weight, parent);
  label->setWordWrap(true);
  if (muted) page_kit::setMuted(label);
  return label;
}

// The last update cut after four lines while the details are hidden.
QString clippedToLines(const QString& text, const QFont& font, int width, int lines) {
  const QFontMetrics metrics(font);
  // The text is wrapped at the given width, but at no less than 80, in a box tall enough to
  // measure long text. With a line spacing of 15 and four lines, text up to 60 high comes back
  // unchanged.
  const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(width, 80), 10000), Qt::TextWordWrap, text);
  if (bounds.height() <= metrics.lineSpacing() * lines) return text;
  QString cut = text;
  // Each round drops a tenth of what is left and measures again with the ellipsis included: 200
  // characters become 180, then 162. Below 10 characters the division gives 0, so at least one
  // character must go or the loop would not end. The result can be somewhat shorter than the lines
  // would hold, and text cut to nothing leaves the ellipsis alone.
  while (!cut.isEmpty() && metrics.boundingRect(QRect(0, 0, std::max(width, 80), 10000), Qt::TextWordWrap,
                                                cut + QStringLiteral("…"))
                                   .height() > metrics.lineSpacing() * lines)
    cut.chop(std::max<qsizetype>(1, cut.size() / 10));
  return cut + QStringLiteral("…");
}

// This and the next two glyphs are drawn at a fixed size around the centre of the box, so the box
// sets their place but does not scale them.
void glyphPlay(QPainter& painter, const QRectF& box, const QColor& color) {
  QPainterPath play;
  const QPointF c = box.center();
  play.moveTo(c.x() - 3, c.y() - 4);
  play.lineTo(c.x() + 4, c.y());
  play.lineTo(c.x() - 3, c.y() + 4);
  play.closeSubpath();
  painter.fillPath(play, color);
}

void glyphPause(QPainter& painter, const QRectF& box, const QColor& color) {
  const QPointF c = box.center();
  painter.fillRect(QRectF(c.x() - 3.5, c.y() - 4, 2.5, 8), color);
  painter.fillRect(QRectF(c.x() + 1, c.y() - 4, 2.5, 8), color);
}

void glyphStop(QPainter& painter, const QRectF& box, const QColor& color) {
  const QPointF c = box.center();
  painter.fillRect(QRectF(c.x() - 3.5, c.y() - 3.5, 7, 7), color);
}

// The caller names the button and adds it to a layout. The action is moved into the connection,
// which ends with the button or the parent, and an empty action makes a click do nothing.
TextButton* control(const QString& label, ButtonGlyph glyph, std::function<void()> action, QWidget* parent) {
  auto* button = new TextButton(label, parent);
  button->setGlyph(std::move(glyph));
  QObject::connect(button, &QAbstractButton::clicked, parent, [action = std::move(action)] {
    if (action) action();
  });
  return button;
}

}  // namespace

// The view is a temporary that ends with the delegated constructor, so whatever the card needs
// later has to be copied into its widgets or connections.
TaskProgressCard::TaskProgressCard(const AiTaskProgress& progress, bool active, std::optional<bool> expanded,
                                   const std::optional<QString>& heldReply, TaskCardActions actions,
                                   const std::optional<TaskCardFill>& fill, QWidget* parent,
                                   const std::optional<QString>& typeInEnded)
    : TaskProgressCard(taskCardView(progress, active, expanded, heldReply, fill, typeInEnded), progress,
                       std::move(actions), parent) {}

TaskProgressCard::TaskProgressCard(const TaskCardView& view, const AiTaskProgress& progress,
                                   TaskCardActions actions, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-task-") + progress.taskId);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  // No spacing of the column's own: each block below adds its gap before itself, so a block that
  // is left out leaves no empty room.
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* tile = new QWidget(this);
  tile->setFixedSize(30, 30);
  auto* tileRow = new QHBoxLayout(tile);
  tileRow->setContentsMargins(0, 0, 0, 0);
  if (view.completedMark) {
    auto* check = new StepMark(AiTaskStepStatus::completed, tile);
    check->setAccessibleName(QStringLiteral("completed"));
    tileRow->addWidget(check, 0, Qt::AlignCenter);
  } else {
    tileRow->addWidget(
        new design::BrowserIcon(design::BrowserSymbol::waveform, 17, page_kit::muted(this), tile), 0,
        Qt::AlignCenter);
  }
  header->addWidget(tile);
  QLabel* title = wrapped(view.title, 12, QFont::DemiBold, false, this);
  title->setObjectName(QStringLiteral("task-title"));
  header->addWidget(title, 1);
  if (view.detailsButton) {
    const QString taskId = progress.taskId;
    // The click asks for the opposite of what this card shows. The card does not flip itself: the
    // arrow and tooltip stay as built until a new card replaces it.
    const bool shown = view.detailsShown;
    auto* details = new QToolButton(this);
    details->setObjectName(QStringLiteral("task-details-") + taskId);
    details->setAutoRaise(true);
    details->setArrowType(shown ? Qt::UpArrow : Qt::DownArrow);
    details->setToolTip(shown ? QStringLiteral("Hide task details") : QStringLiteral("Show task details"));
    details->setAccessibleName(details->toolTip());
    connect(details, &QToolButton::clicked, this, [setExpanded = actions.setExpanded, taskId, shown] {
      if (setExpanded) setExpanded(taskId, !shown);
    });
    header->addWidget(details);
  }
  column->addLayout(header);

  if (!view.progressLine.isEmpty()) {
    column->addSpacing(6);
    QLabel* line = page_kit::plainLabel(view.progressLine, 11, QFont::Normal, this);
    line->setObjectName(QStringLiteral("task-progress-line"));
    page_kit::setMuted(line);
    // 38 is the 30 px tile plus the header's spacing of 8, so the line starts beneath the title.
    line->setContentsMargins(38, 0, 0, 0);
    column->addWidget(line);
  }
  if (view.showPlan) {
    column->addSpacing(12);
    column->addWidget(page_kit::plainLabel(QStringLiteral("Plan"), 12, QFont::DemiBold, this));
    column->addSpacing(6);
    for (const AiTaskPlanStep& step : progress.plan) {
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 4, 0, 4);
      row->setSpacing(8);
      // At the top, so the mark stays beside the first line of a title that wraps.
      row->addWidget(new StepMark(step.status, this), 0, Qt::AlignTop);
      row->addWidget(wrapped(step.title, 12, QFont::Normal, true, this), 1);
      column->addLayout(row);
    }
  }
  if (view.lastUpdate) {
    column->addSpacing(12);
    QLabel* update = wrapped(*view.lastUpdate, 12, QFont::Normal, true, this);
    update->setObjectName(QStringLiteral("task-last-update"));
    // The card is still being built and has not been laid out, so the cut is measured at a fixed
    // width of 300. It comes after the label is made because it needs the label's font.
    if (view.lastUpdateClipped) update->setText(clippedToLines(*view.lastUpdate, update->font(), 300, 4));
    column->addWidget(update);
  }
  if (!view.earlierUpdates.isEmpty()) {
    auto* toggle = new QToolButton(this);
    toggle->setObjectName(QStringLiteral("task-earlier-updates"));
    toggle->setAutoRaise(true);
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setText(QStringLiteral("Earlier updates (%1)").arg(view.earlierUpdates.size()));
    auto* earlier = new QWidget(this);
    auto* list = new QVBoxLayout(earlier);
    list->setContentsMargins(0, 4, 0, 0);
    list->setSpacing(8);
    for (const QString& text : view.earlierUpdates)
      list->addWidget(wrapped(text, 12, QFont::Normal, true, earlier));
    // Hidden to match the closed arrow. Opening it is the card's own matter and calls no action,
    // so a card built anew starts closed again.
    earlier->hide();
    connect(toggle, &QToolButton::toggled, this, [toggle, earlier](bool open) {
      toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
      earlier->setVisible(open);
    });
    column->addWidget(toggle, 0, Qt::AlignLeft);
    column->addWidget(earlier);
  }
  if (view.question) {
    column->addSpacing(12);
    QLabel* question = wrapped(*view.question, 13, QFont::Normal, false, this);
    question->setObjectName(QStringLiteral("task-question"));
    column->addWidget(question);
  }
  if (view.inputHint) {
    column->addSpacing(6);
    QLabel* hint =
        wrapped(*view.inputHint, view.buttons.contains(TaskCardButton::continueAfterLogin) ? 12 : 11,
                QFont::Normal, true, this);
    hint->setObjectName(QStringLiteral("task-input-hint"));
    column->addWidget(hint);
  }
  if (view.buttons.contains(TaskCardButton::continueAfterLogin)) {
    column->addSpacing(6);
    TextButton* go =
        control(QStringLiteral("I’ve signed in — continue"), glyphPlay, actions.continueAfterLogin, this);
    go->setObjectName(QStringLiteral("task-continue"));
    column->addWidget(go, 0, Qt::AlignLeft);
  }
  if (view.fill) addFill(*view.fill, actions, column);
  // The choices for the question's answer, each on a line of its own.
  const auto choice = [&](TaskCardButton button, const QString& label, const QString& name,
                          std::function<void()> action) {
    if (!view.buttons.contains(button)) return;
    column->addSpacing(6);
    TextButton* made = control(label, glyphPlay, std::move(action), this);
    made->setObjectName(name);
    column->addWidget(made, 0, Qt::AlignLeft);
  };
  // These calls fix the order of the answers on the card; the view's list only says which of them
  // appear.
  choice(TaskCardButton::typeIntoPage, QStringLiteral("Type into the page instead"),
         QStringLiteral("task-type-into-page"), actions.typeIntoPage);
  choice(TaskCardButton::sendAsTyped, QStringLiteral("Send as typed"), QStringLiteral("task-send-as-typed"),
         actions.sendAsTyped);
  choice(TaskCardButton::editReply, QStringLiteral("Edit"), QStringLiteral("task-edit-reply"),
         actions.editReply);
  // What is left once the buttons already placed are taken out: pause, resume and stop, in the
  // view's own order. With none left, neither the row nor its gap is added.
  QList<TaskCardButton> controls = view.buttons;
  controls.removeAll(TaskCardButton::continueAfterLogin);
  for (const TaskCardButton answer :
       {TaskCardButton::typeIntoPage, TaskCardButton::sendAsTyped, TaskCardButton::editReply})
    controls.removeAll(answer);
  if (!controls.isEmpty()) {
    column->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (TaskCardButton button : controls) {
      TextButton* made = nullptr;
      switch (button) {
        case TaskCardButton::pause:
          made = control(QStringLiteral("Pause"), glyphPause, actions.pause, this);
          break;
        case TaskCardButton::resume:
          made = control(QStringLiteral("Resume"), glyphPlay, actions.resume, this);
          break;
        case TaskCardButton::stop:
          made = control(QStringLiteral("Stop"), glyphStop, actions.stop, this);
          break;
        // Already taken out of the list above. They are named here so that the switch covers the
        // whole enum without a default; made stays null and the loop goes on.
        case TaskCardButton::continueAfterLogin:
        case TaskCardButton::typeIntoPage:
        case TaskCardButton::sendAsTyped:
        case TaskCardButton::editReply:
          break;
      }
      if (!made) continue;
      // The name follows the label: Pause gives task-pause, so a new label also changes the object
      // name.
      made->setObjectName(QStringLiteral("task-") + made->text().toLower());
      row->addWidget(made);
    }
    row->addStretch(1);
    column->addLayout(row);
  }
  // The agent asks at a moment a page may have brought about: each answer waits for the user's own act. The
  // text to be typed into the page is the user's to edit at once, having asked for it.
  for (const auto& [answer, choice] : {std::pair{"task-continue", SurfaceGuard::Choice::acts},
                                       std::pair{"task-type-into-page", SurfaceGuard::Choice::acts},
                                       std::pair{"task-send-as-typed", SurfaceGuard::Choice::acts},
                                       std::pair{"task-edit-reply", SurfaceGuard::Choice::keeps},
                                       std::pair{"task-fill-cancel", SurfaceGuard::Choice::keeps}}) {
    // The search reaches the whole card, including the Cancel button from addFill. A name this
    // card has no button for is skipped without an error, so the names in this list must stay the
    // same as those set above.
    if (auto* button = findChild<QAbstractButton*>(QString::fromLatin1(answer)))
      (new SurfaceGuard(button))->guard(button, choice);
  }
}

// The answer as it will be typed into the field the user clicks on the page, to be checked and edited
// first; Escape leaves it untyped.
void TaskProgressCard::addFill(const TaskCardFillView& fill, const TaskCardActions& actions,
                               QVBoxLayout* column) {
  column->addSpacing(8);
  QLabel* target = wrapped(fill.target, 12, QFont::Normal, false, this);
  target->setObjectName(QStringLiteral("task-fill-target"));
  column->addWidget(target);
  column->addSpacing(4);
  auto* edit = new QLineEdit(fill.text, this);
  edit->setObjectName(QStringLiteral("task-fill-text"));
  edit->setAccessibleName(fill.target);
  column->addWidget(edit);
  column->addSpacing(6);
  TextButton* cancel = control(QStringLiteral("Cancel"), {}, actions.cancelFill, this);
  cancel->setObjectName(QStringLiteral("task-fill-cancel"));
  column->addWidget(cancel, 0, Qt::AlignLeft);
  // textEdited reports the user's typing but not text set by code, so the text the field starts
  // with is not sent back.
  connect(edit, &QLineEdit::textEdited, this, [edited = actions.fillEdited](const QString& text) {
    if (edited) edited(text);
  });
  // The shortcut acts only while the field itself has focus, so it does not take Escape from the
  // rest of the window.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), edit, nullptr, nullptr, Qt::WidgetShortcut);
  // Escape clicks the Cancel button rather than calling cancelFill, so both go the same way.
  connect(escape, &QShortcut::activated, cancel, &QAbstractButton::click);
}

void TaskProgressCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  page_kit::paintOutlinedSurface(painter, this, 18, 0.65);
}

}  // namespace varnel::browser
