#include "varnel/browser/widgets/assistant/assistant_composer.h"

#include "varnel/browser/widgets/assistant/attachment_chip.h"
#include "varnel/browser/widgets/assistant/wrapping_row.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_icon_button.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel::browser {

namespace {

// The microphone placeholder: voice input does not exist on this platform, so it only explains itself.
class MicPlaceholder : public QWidget {
 public:
  explicit MicPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("assistant-mic"));
    setFixedSize(40, 40);
    setToolTip(QStringLiteral("Voice input is available on the mobile app."));
    setAccessibleName(toolTip());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = page_kit::muted(this);
    color.setAlphaF(0.5);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = QRectF(rect()).center();
    painter.drawRoundedRect(QRectF(c.x() - 3, c.y() - 8, 6, 11), 3, 3);
    painter.drawArc(QRectF(c.x() - 6, c.y() - 5, 12, 11), 200 * 16, 140 * 16);
    painter.drawLine(QPointF(c.x(), c.y() + 6), QPointF(c.x(), c.y() + 8));
    painter.drawLine(QPointF(c.x() - 7, c.y() - 8), QPointF(c.x() + 7, c.y() + 8));
  }
};

class BoxFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    page_kit::paintOutlinedSurface(painter, this, 22, 0.7);
  }
};

}  // namespace

AssistantComposer::AssistantComposer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-composer-block"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 6, 12, 8);
  column->setSpacing(6);
  chips_ = new QWidget(this);
  chipColumn_ = new QVBoxLayout(chips_);
  chipColumn_->setContentsMargins(0, 0, 0, 0);
  chipColumn_->setSpacing(6);
  chips_->hide();
  column->addWidget(chips_);

  auto* box = new BoxFrame(this);
  box_ = box;
  auto* inside = new QVBoxLayout(box);
  inside->setContentsMargins(12, 8, 8, 6);
  inside->setSpacing(4);
  field_ = new QPlainTextEdit(box);
  field_->setObjectName(QStringLiteral("assistant-composer"));
  field_->setFrameShape(QFrame::NoFrame);
  field_->setTabChangesFocus(true);
  design::useKitTextMenu(field_);
  field_->viewport()->setAutoFillBackground(false);
  field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  field_->setFont(design::TextScale::font(field_, 14));
  connect(field_, &QPlainTextEdit::textChanged, this, &AssistantComposer::textEdited);
  // Typing or a new width changes how many lines the text takes; the field follows.
  connect(field_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          &AssistantComposer::fitField);
  inside->addWidget(field_);
  // The box is one place to type in: a click on its buttons (which take no keys of their own) or its edge
  // leaves the keys in the field, where the next words go, instead of handing them to the window.
  box->setFocusProxy(field_);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(2);
  attach_ = new design::BrowserIconButton(design::BrowserSymbol::plus, QStringLiteral("Attach file"), {},
                                          false, 40, box);
  attach_->setObjectName(QStringLiteral("assistant-attach"));
  controls->addWidget(attach_);
  webSearch_ = new design::BrowserIconButton(design::BrowserSymbol::search, QStringLiteral("Search the web"),
                                             {}, false, 40, box);
  webSearch_->setObjectName(QStringLiteral("assistant-web-search"));
  context_ = new design::BrowserIconButton(
      design::BrowserSymbol::sidebar, QStringLiteral("AI Context"), [this] { emit contextPressed(); }, false,
      40, box);
  context_->setObjectName(QStringLiteral("assistant-context"));
  controls->addWidget(webSearch_);
  controls->addWidget(context_);
  controls->addStretch(1);
  mic_ = new MicPlaceholder(box);
  controls->addWidget(mic_);
  send_ = new design::BrowserIconButton(design::BrowserSymbol::send, QStringLiteral("Send message"), {},
                                        false, 38, box);
  send_->setObjectName(QStringLiteral("assistant-send"));
  send_->setCornerRadius(19);
  controls->addWidget(send_);
  inside->addLayout(controls);
  column->addWidget(box);

  QLabel* footer =
      page_kit::plainLabel(QStringLiteral("OLVEK · Check important details"), 11, QFont::Normal, this);
  footer->setAlignment(Qt::AlignCenter);
  page_kit::setMuted(footer);
  column->addWidget(footer);
  fitField();
}

QString AssistantComposer::text() const { return field_->toPlainText(); }

void AssistantComposer::setText(const QString& text) {
  if (field_->toPlainText() == text) return;
  field_->setPlainText(text);
  QTextCursor cursor = field_->textCursor();
  cursor.movePosition(QTextCursor::End);
  field_->setTextCursor(cursor);
}

void AssistantComposer::apply(const ComposerState& state) {
  const ComposerView& view = state.view;
  if (field_->placeholderText() != view.hint) {
    field_->setPlaceholderText(view.hint);
    // Qt repaints a new placeholder only while its document reads as empty, which a field just cleared
    // of its text may not yet: the old hint would stay on show.
    field_->viewport()->update();
  }
  field_->setEnabled(view.fieldEnabled);
  // The box hands its policy on to the field it stands for: Tab reaches the field as a click on the box does.
  box_->setFocusPolicy(view.fieldEnabled ? Qt::StrongFocus : Qt::NoFocus);
  const int maxLines = state.compact ? kMaxCompactLines : kMaxLines;
  if (maxLines != maxLines_) {
    maxLines_ = maxLines;
    fitField();
  }
  attach_->setOnPressed(view.attachEnabled ? std::function<void()>([this] { emit attachPressed(); })
                                           : std::function<void()>());
  webSearch_->setOnPressed(view.webSearchEnabled ? std::function<void()>([this] { emit webSearchPressed(); })
                                                 : std::function<void()>());
  webSearch_->setSelected(state.webSearch);
  context_->setSelected(state.contextSelected);
  mic_->setVisible(view.micShown);
  sendAction_ = view.sendAction;
  send_->setToolTip(view.sendTooltip);
  send_->setAccessibleName(view.sendTooltip);
  send_->setSymbol(view.sendShowsStop ? design::BrowserSymbol::stop : design::BrowserSymbol::send);
  send_->setOnPressed(view.sendAction == SendButtonAction::disabled
                          ? std::function<void()>()
                          : std::function<void()>([this] { emit sendPressed(sendAction_); }));
  applyChips(state);
}

// One line while empty, a line more for each line the text takes, and a scrolling field beyond the
// most: the conversation keeps the height the user is not typing into.
void AssistantComposer::fitField() {
  const auto taken = static_cast<int>(field_->document()->documentLayout()->documentSize().height());
  const int lines = std::clamp(taken, 1, maxLines_);
  const int margins = 2 * static_cast<int>(field_->document()->documentMargin());
  field_->setFixedHeight(lines * field_->fontMetrics().lineSpacing() + margins);
  // A field that shows all its lines has nothing to scroll.
  field_->setVerticalScrollBarPolicy(taken > maxLines_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void AssistantComposer::applyChips(const ComposerState& state) {
  QString key = QString::number(state.processingFile);
  for (const auto& attachment : state.attachments) key += QChar(1) + attachment.name;
  if (key == chipKey_) return;
  chipKey_ = key;
  if (chipRow_) {
    chipRow_->hide();
    chipRow_->deleteLater();
  }
  auto* row = new WrappingRow(0, 8, chips_);
  row->setRowSpacing(6);
  for (int i = 0; i < state.attachments.size(); ++i)
    row->addWidget(new AttachmentChip(state.attachments.at(i).name, [this, i] { emit removeAttachment(i); }));
  if (state.processingFile) row->addWidget(new AttachmentChip());
  chipColumn_->addWidget(row);
  chipRow_ = row;
  chips_->setVisible(!state.attachments.isEmpty() || state.processingFile);
}

}  // namespace varnel::browser
