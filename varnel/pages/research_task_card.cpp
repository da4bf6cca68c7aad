/*
 * Builds the card of one research task, once, from the task as it stands when the card is made. A
 * flat header button carries the title and status and toggles a details widget, whose own hidden
 * flag is the sole record of whether the card is open. Nothing here refreshes a card later, so a
 * changed task needs a new one. The buttons and links do not touch the task: they emit signals,
 * and the owner of the card acts on them.
 */
#include "varnel/pages/research_task_card.h"

#include "varnel/browser/widgets/assistant/answer_markdown_view.h"
#include "varnel/browser/widgets/assistant/answer_resources.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/research_clock_glyph.h"
#include "varnel/pages/scheduled_research_rules.h"
#include "varnel/pages/selectable_text.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/text_scale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

using services::AutomationStatus;
namespace kit = browser::page_kit;

// Saved text may hold a long address without a break: it wraps anywhere rather than widen the card.
SelectableText* selectable(const QString& text, QWidget* parent) {
  return new SelectableText({{.text = text, .pixelSize = 14, .lineHeight = 1.3}}, parent);
}

// The header takes the mouse for its title, so the tooltip the title gives itself when elided is the
// header's: hovering it tells the whole title.
class TitleTipToHeader : public QObject {
 public:
  // The filter is a child of the title, so it is deleted with the title it watches and nobody has
  // to keep the pointer.
  TitleTipToHeader(QWidget* title, QWidget* header) : QObject(title), header_(header) {
    title->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt sends this event after the new tooltip is stored, so toolTip() already reads the new
    // text. An empty text is copied too, which clears the header's tip once the title fits again.
    if (event->type() == QEvent::ToolTipChange) {
      header_->setToolTip(static_cast<QWidget*>(watched)->toolTip());
    }
    // The event is only observed: passing it on lets the title handle it as usual.
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* header_;
};

QProgressBar* thinProgress(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // A range from 0 to 0 makes Qt show a busy bar that moves without a percentage.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  return bar;
}

}  // namespace

ResearchTaskCard::ResearchTaskCard(const services::AutomationResearchTask& task, bool expanded,
                                   QWidget* parent)
    : CardSurface(parent) {
  // ScheduledResearchPage::card() finds the card by this name, so the prefix must stay the same in
  // both places: the task id "7" gives "research-7".
  setObjectName(QStringLiteral("research-") + task.id);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);

  auto* header = new QPushButton(this);
  header->setObjectName(QStringLiteral("research-header"));
  header->setFlat(true);
  header->setCursor(Qt::PointingHandCursor);
  auto* headerColumn = new QVBoxLayout(header);
  // Flush with the details under it.
  headerColumn->setContentsMargins(0, 0, 0, 0);
  auto* title = new design::ElidedLabel(task.title, 1, header);
  new TitleTipToHeader(title, header);
  title->setObjectName(QStringLiteral("research-title"));
  title->setFont(design::TextScale::font(header, 15, QFont::DemiBold));
  headerColumn->addWidget(title);
  auto* status = kit::plainLabel(scheduled_research::statusLabel(task.status) + QStringLiteral(" · ") +
                                     scheduled_research::dateText(task.dueAt),
                                 12, QFont::Normal, header);
  status->setObjectName(QStringLiteral("research-status"));
  kit::setMuted(status);
  headerColumn->addWidget(status);
  // Clicks and hovers fall through both labels to the button, so the whole header toggles the
  // card. The title then gets no hover of its own, which is why its tooltip has to be copied to
  // the header.
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  status->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A push button works out its size from its own text and icon and ignores a layout placed inside
  // it. Without this minimum the two lines could be cut off.
  header->setMinimumHeight(headerColumn->sizeHint().height());
  column->addWidget(header);

  details_ = new QWidget(this);
  auto* details = new QVBoxLayout(details_);
  details->setContentsMargins(0, 0, 0, 0);
  details->addWidget(selectable(task.request, details_));
  // The bar depends on the status at construction alone; it goes away when the card is replaced by
  // one for a task with another status.
  if (task.status == AutomationStatus::checking) details->addWidget(thinProgress(details_));
  if (task.lastError) {
    SelectableText* error = selectable(*task.lastError, details_);
    error->setObjectName(QStringLiteral("research-error"));
    QPalette palette = error->palette();
    palette.setColor(QPalette::Text, kit::error(this));
    error->setPalette(palette);
    details->addWidget(error);
  }
  // The completion time sits inside this block, so a task that has a completion time but no output
  // shows neither.
  if (task.output) {
    // A frame line takes the text colour, white on dark: the divider is a hairline of the outline.
    auto* divider = new QWidget(details_);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, kit::outline(this));
    divider->setPalette(line);
    details->addWidget(divider);
    // Written like the assistant's answers, so it reads the same as the answer it would have given.
    auto* output = new browser::AnswerMarkdownView(
        [this](const QString& url) {
          // A link for which answerUrlTarget() gives nothing is dropped without a message; the
          // others leave the card as a signal.
          if (browser::answerUrlTarget(url)) emit sourceRequested(url);
        },
        details_);
    output->setObjectName(QStringLiteral("research-output"));
    output->setMarkdownText(*task.output);
    details->addWidget(output);
    if (task.completedAt) {
      QLabel* completed =
          kit::plainLabel(QStringLiteral("Completed ") + scheduled_research::dateText(*task.completedAt), 11,
                          QFont::Normal, details_);
      kit::setMuted(completed);
      details->addWidget(completed);
    }
  }
  for (const QString& source : task.sources) {
    auto* link = new browser::TextButton(source, details_);
    // All source links share this name, so button() can return just one of them.
    link->setObjectName(QStringLiteral("research-source"));
    // The address is elided to the card's width instead of widening it.
    link->setSizePolicy(QSizePolicy::Preferred, link->sizePolicy().verticalPolicy());
    // The address is captured by value, because the task the loop reads from may be gone by the
    // time the link is clicked.
    connect(link, &QAbstractButton::clicked, this, [this, source] { emit sourceRequested(source); });
    details->addWidget(link, 0, Qt::AlignLeft);
  }

  auto* actions = new QHBoxLayout;
  // The wording alone differs for a failed task. Both labels emit rescheduleRequested, so the
  // owner handles a retry and a reschedule alike.
  auto* reschedule = new browser::OutlinedButton(task.status == AutomationStatus::error
                                                     ? QStringLiteral("Retry at a new time")
                                                     : QStringLiteral("Reschedule"),
                                                 details_);
  reschedule->setObjectName(QStringLiteral("research-reschedule"));
  reschedule->setGlyph(paintResearchClock);
  connect(reschedule, &QAbstractButton::clicked, this, &ResearchTaskCard::rescheduleRequested);
  actions->addWidget(reschedule);
  // Cancelling is offered while the task is waiting or running. With any other status the row
  // holds just the reschedule and delete buttons.
  if (task.status == AutomationStatus::scheduled || task.status == AutomationStatus::checking) {
    auto* cancel = new browser::TextButton(QStringLiteral("Cancel task"), details_);
    cancel->setObjectName(QStringLiteral("research-cancel-task"));
    connect(cancel, &QAbstractButton::clicked, this, &ResearchTaskCard::cancelRequested);
    actions->addWidget(cancel);
  }
  auto* remove = new browser::TextButton(QStringLiteral("Delete"), details_);
  remove->setObjectName(QStringLiteral("research-delete"));
  connect(remove, &QAbstractButton::clicked, this, &ResearchTaskCard::deleteRequested);
  actions->addWidget(remove);
  actions->addStretch(1);
  details->addLayout(actions);
  column->addWidget(details_);
  // The first state is set directly rather than through setExpanded(), so building a card emits no
  // expandedChanged.
  details_->setVisible(expanded);

  connect(header, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });
}

// isHidden() reads the flag of the details widget itself. isVisible() would also be false while
// the card or its page is not shown, and an open card would then report itself closed.
bool ResearchTaskCard::isExpanded() const { return !details_->isHidden(); }

void ResearchTaskCard::setExpanded(bool expanded) {
  // Setting the state it already has emits nothing, so expandedChanged always means a real change
  // and listeners can record it as it comes.
  if (expanded == isExpanded()) return;
  details_->setVisible(expanded);
  emit expandedChanged(expanded);
}

QAbstractButton* ResearchTaskCard::button(const QString& objectName) const {
  // The search goes through nested children and matches the type as well, so the name of a label,
  // such as "research-title", gives null.
  return findChild<QAbstractButton*>(objectName);
}

}  // namespace varnel::pages
