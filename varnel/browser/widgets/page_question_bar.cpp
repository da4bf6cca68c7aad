/*
 * Tells the user that a page in another tab waits for an answer, and asks for that tab to be shown
 * on a click. shownFor picks one question out of those waiting, and setQuestion puts a question
 * into the bar and keeps its tab id, which the button hands to the callback. When that id changes,
 * the guard on the button starts over.
 */
#include "varnel/browser/widgets/page_question_bar.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/script_dialog_panel.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel_design/kit/plain_text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace varnel::browser {

namespace {

class QuestionIcon : public QWidget {
 public:
  explicit QuestionIcon(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The circle is 16 pixels wide and sits 1 pixel in from each edge of the widget, which leaves
    // room for its smoothed rim.
    paintQuestionBadge(painter, QRectF(1, 1, 16, 16), page_kit::primary(this),
                       palette().color(QPalette::Base));
  }
};

}  // namespace

void paintQuestionBadge(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& ink) {
  // The caller's painter gets its pen, brush, font and hints back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(box);
  QFont font = painter.font();
  // Three quarters of the box height, so 16 gives 12 pixels. The lower bound is there because Qt
  // takes no pixel size below 1.
  font.setPixelSize(std::max(1, static_cast<int>(box.height() * 0.75)));
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
  painter.restore();
}

std::optional<WaitingQuestion> PageQuestionBar::shownFor(const QList<WaitingQuestion>& waiting,
                                                         const std::optional<QString>& front) {
  // Walks from the back, so the list must hold the latest question last. With tabs a, b and c
  // waiting and c in front, the answer is b's question. With no tab in front every id differs from
  // `front`, and the last question is taken.
  for (auto it = waiting.crbegin(); it != waiting.crend(); ++it) {
    if (it->tabId != front) return *it;
  }
  return std::nullopt;
}

QString PageQuestionBar::sentence(const QString& host) {
  return (host.isEmpty() ? QStringLiteral("A page") : host) +
         QStringLiteral(" is asking a question; pages wait until it is answered");
}

PageQuestionBar::PageQuestionBar(std::function<void(const QString& tabId)> show, QWidget* parent)
    : TabAreaBar(parent), onShow_(std::move(show)) {
  setObjectName(QStringLiteral("page-question-bar"));
  row()->addWidget(new QuestionIcon(this));
  text_ = page_kit::plainLabel(QString(), 12, QFont::Normal, this);
  text_->setObjectName(QStringLiteral("page-question-text"));
  row()->addWidget(text_);
  row()->addStretch(1);
  show_ = new QPushButton(QStringLiteral("Show"), this);
  show_->setObjectName(QStringLiteral("page-question-show"));
  show_->setFlat(true);
  // A click leaves the keys where the user typed; Tab still reaches it.
  show_->setFocusPolicy(Qt::TabFocus);
  connect(show_, &QPushButton::clicked, this, [this] {
    // The id is empty until the first setQuestion, and a click does nothing until then.
    if (onShow_ && !tabId_.isEmpty()) onShow_(tabId_);
  });
  row()->addWidget(show_);
  // The bar shows when another tab's page asks, at a moment of its choosing, maybe under the pointer.
  guard_ = new SurfaceGuard(this);
  guard_->guard(show_, SurfaceGuard::Choice::acts);
}

void PageQuestionBar::setQuestion(const WaitingQuestion& question) {
  // "Show" would now bring another tab forward, though the bar stayed on screen.
  if (question.tabId != tabId_) guard_->restart();
  // Stored after the comparison above, which needs the old id.
  tabId_ = question.tabId;
  const QString host = askerHost(question.url);
  // This local hides the static function of the same name, hence the qualified calls. It keeps the
  // whole host, for the accessible name.
  const QString sentence = PageQuestionBar::sentence(host);
  // Only the host is shortened, before the sentence is built around it, so the words after it stay
  // whole. The cut is on the left because the end of a host name tells whose site it is.
  text_->setText(PageQuestionBar::sentence(text_->fontMetrics().elidedText(host, Qt::ElideLeft, kHostWidth)));
  text_->setToolTip(design::plainToolTip(question.url));
  setAccessibleName(sentence);
}

QString PageQuestionBar::text() const { return text_->text(); }

}  // namespace varnel::browser
