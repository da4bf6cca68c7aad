/*
 * Builds the home page's search field with its chips and buttons and turns clicks and the Return
 * key into signals. The widgets are created once; after that setMode() swaps texts and visibility,
 * arrange() moves the same widgets around one grid, and restyle() writes colours and corner radius
 * from the dark and wide flags. A chip click goes out as modeChosen, and the new texts appear only
 * when the owner calls setMode() in answer. The chips' fonts and widths are fitted on each mode
 * change and again whenever a chip's font changes.
 */
#include "varnel/browser/home/home_search_box.h"

#include "varnel/browser/home/home_glyphs.h"
#include "varnel/browser/home/home_look.h"
#include "varnel/browser/widgets/search_engine_selector.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace varnel::browser {

namespace {

// The chips' room on each side of their label.
constexpr int kChipPadding = 12;

// The assistant's mark in place of the engine selector while the box asks the assistant.
class AiMark : public QWidget {
 public:
  explicit AiMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-ai-mark"));
    setFixedSize(30, 30);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF5748FF));
    painter.drawEllipse(QRectF(rect()));
    design::paintBrowserSymbol(painter, design::BrowserSymbol::assistant,
                               QRectF(rect()).adjusted(6, 6, -6, -6), Qt::white);
  }
};

design::IconButton* iconButton(design::IconButton::Glyph glyph, const QString& tooltip, QWidget* parent) {
  auto* button = new design::IconButton(std::move(glyph), tooltip, QSize(36, 36), parent);
  // Half of the 36 pixel side, which rounds the button to a circle.
  button->setCornerRadius(18);
  return button;
}

}  // namespace

HomeSearchBox::HomeSearchBox(Engine engine, QWidget* parent)
    : QFrame(parent),
      grid_(new QGridLayout(this)),
      engine_(new SearchEngineSelectorButton(
          {.size = 24, .showEngineIcon = true, .showArrow = true, .padding = QMargins(4, 4, 4, 4)},
          std::move(engine.currentId), std::move(engine.choose), this)),
      aiMark_(new AiMark(this)),
      field_(new QLineEdit(this)),
      clear_(iconButton(
          [](QPainter& p, const QRectF& box, const QColor& color) {
            design::paintBrowserSymbol(p, design::BrowserSymbol::close, box, color);
          },
          QStringLiteral("Clear search"), this)),
      searchChip_(new QPushButton(QStringLiteral("Search"), this)),
      aiChip_(new QPushButton(QStringLiteral("AI"), this)),
      voice_(iconButton([](QPainter& p, const QRectF& box,
                           const QColor& color) { paintHomeGlyph(p, HomeGlyph::microphone, box, color); },
                        QStringLiteral("Voice input"), this)),
      submit_(iconButton(
          [](QPainter& p, const QRectF& box, const QColor& color) {
            design::paintBrowserSymbol(p, design::BrowserSymbol::send, box, color);
          },
          QStringLiteral("Submit"), this)) {
  setObjectName(QStringLiteral("home-search-box"));
  engine_->setObjectName(QStringLiteral("home-search-engine-selector"));
  field_->setObjectName(QStringLiteral("home-search-input"));
  field_->setFrame(false);
  // Fonts of their own, at the user's text size: a size in the style sheet would stay as written.
  field_->setFont(design::TextScale::font(field_, 17));
  design::useKitTextMenu(field_);
  clear_->setObjectName(QStringLiteral("home-search-clear"));
  voice_->setObjectName(QStringLiteral("home-voice"));
  submit_->setObjectName(QStringLiteral("home-submit"));
  for (auto [chip, name] : {std::pair{searchChip_, "home-mode-search"}, std::pair{aiChip_, "home-mode-ai"}}) {
    chip->setObjectName(QString::fromLatin1(name));
    chip->setCheckable(true);
    // The chips share a parent, so checking one unchecks the other, and a click on the checked
    // chip leaves it checked.
    chip->setAutoExclusive(true);
    // A click on a chip leaves the keyboard focus where it was, so typing can go on.
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(design::TextScale::font(chip, 13));
    // From here on a font change from outside, such as a new text size, reaches fitChips().
    chip->installEventFilter(this);
  }
  grid_->setContentsMargins(14, 10, 10, 10);
  grid_->setHorizontalSpacing(8);
  grid_->setVerticalSpacing(6);

  // The text goes out as typed, spaces and empty text included, both here and from the submit
  // button.
  connect(field_, &QLineEdit::returnPressed, this, [this] { emit submitted(field_->text()); });
  // textChanged also fires for text set by code through field(), so the clear button follows that
  // too.
  connect(field_, &QLineEdit::textChanged, this,
          [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
  connect(clear_, &QAbstractButton::clicked, field_, &QLineEdit::clear);
  connect(submit_, &QAbstractButton::clicked, this, [this] { emit submitted(field_->text()); });
  connect(voice_, &QAbstractButton::clicked, this, &HomeSearchBox::voicePressed);
  // clicked comes from the user only. The setChecked() calls in setMode() do not raise it, so a
  // handler may call setMode() without starting a loop.
  connect(searchChip_, &QPushButton::clicked, this, [this] { emit modeChosen(HomeSearchMode::search); });
  connect(aiChip_, &QPushButton::clicked, this, [this] { emit modeChosen(HomeSearchMode::ai); });
  // The field starts empty and has sent no textChanged yet, so the button is hidden by hand.
  clear_->setVisible(false);
  setMode(HomeSearchMode::search);
  arrange();
}

void HomeSearchBox::setMode(HomeSearchMode mode) {
  mode_ = mode;
  const bool ai = mode == HomeSearchMode::ai;
  // The selector and the mark share grid cell 0, 0, so exactly one of them may be visible.
  engine_->setVisible(!ai);
  aiMark_->setVisible(ai);
  field_->setPlaceholderText(ai ? QStringLiteral("Ask AI…") : QStringLiteral("Search the web…"));
  clear_->setToolTip(ai ? QStringLiteral("Clear prompt") : QStringLiteral("Clear search"));
  searchChip_->setChecked(!ai);
  aiChip_->setChecked(ai);
  searchChip_->setText(ai ? QStringLiteral("Search") : QStringLiteral("✓ Search"));
  aiChip_->setText(ai ? QStringLiteral("✓ AI") : QStringLiteral("AI"));
  // Comes after setChecked(), because the font weight is read from the checked state.
  fitChips();
  restyle();
}

void HomeSearchBox::fitChips() {
  for (auto [chip, label] :
       {std::pair{searchChip_, QStringLiteral("✓ Search")}, std::pair{aiChip_, QStringLiteral("✓ AI")}}) {
    // Starts from the chip's current font, so its size is kept and only the weight changes.
    QFont font = chip->font();
    font.setWeight(chip->isChecked() ? QFont::DemiBold : QFont::Normal);
    // Setting an equal font sends no change, so this does not call itself again.
    chip->setFont(font);
    font.setWeight(QFont::DemiBold);
    // Measured on the checked label in semi-bold whatever the state. The last 2 is the one pixel
    // border on each side: a label 50 pixels wide gives 50 + 24 + 2 = 76.
    chip->setMinimumWidth(QFontMetrics(font).horizontalAdvance(label) + 2 * kChipPadding + 2);
  }
}

bool HomeSearchBox::eventFilter(QObject* watched, QEvent* event) {
  // The event is passed on and not swallowed, so the chip still handles its own font change.
  if (event->type() == QEvent::FontChange && (watched == searchChip_ || watched == aiChip_)) fitChips();
  return QFrame::eventFilter(watched, event);
}

void HomeSearchBox::setWide(bool wide) {
  // Both steps are needed on a change: the grid cells and the corner radius depend on wide_.
  if (wide != wide_) {
    wide_ = wide;
    arrange();
    restyle();
  }
}

void HomeSearchBox::arrange() {
  // Each widget leaves its old cell before it gets a new one. On the first call the grid is still
  // empty and the removal does nothing. The casts give the list a single element type.
  for (QWidget* widget :
       {static_cast<QWidget*>(engine_), aiMark_, static_cast<QWidget*>(field_), static_cast<QWidget*>(clear_),
        static_cast<QWidget*>(searchChip_), static_cast<QWidget*>(aiChip_), static_cast<QWidget*>(voice_),
        static_cast<QWidget*>(submit_)}) {
    grid_->removeWidget(widget);
  }
  // Wide: everything on one row, the field taking the free width. Narrow: the controls go under it.
  const int controlsRow = wide_ ? 0 : 1;
  // Wide, the single row holds the selector or mark in column 0, the field in 1, clear in 2, the
  // chips in 4 and 5, voice in 6 and submit in 7. Narrow, the field spans columns 1 to 5 with
  // clear in 6, and below it sit the chips in 0 and 1, voice in 5 and submit in 6.
  const int first = wide_ ? 4 : 0;
  grid_->addWidget(engine_, 0, 0);
  grid_->addWidget(aiMark_, 0, 0);
  grid_->addWidget(field_, 0, 1, 1, wide_ ? 1 : 5);
  grid_->addWidget(clear_, 0, wide_ ? 2 : 6);
  grid_->addWidget(searchChip_, controlsRow, first);
  grid_->addWidget(aiChip_, controlsRow, first + 1);
  grid_->addWidget(voice_, controlsRow, wide_ ? first + 2 : 5);
  grid_->addWidget(submit_, controlsRow, wide_ ? first + 3 : 6);
  for (int column = 0; column < 8; ++column) {
    // All eight columns are set, which clears the stretch of the previous arrangement. Narrow, the
    // free width goes to column 2, empty in the lower row, which pushes voice and submit to the
    // right edge.
    grid_->setColumnStretch(column, column == (wide_ ? 1 : 2) ? 1 : 0);
  }
}

void HomeSearchBox::restyle() {
  const bool dark = homeIsDark(this);
  // A style sheet changes the palette again: restyle only when the look really changed.
  if (styled_ == std::pair{dark, wide_}) {
    return;
  }
  // Stored before setStyleSheet(), so a restyle entered from the palette change it causes finds an
  // equal pair and returns.
  styled_ = std::pair{dark, wide_};
  const QString surface = dark ? QStringLiteral("#1C1C20") : QStringLiteral("#FFFFFF");
  const QString border = dark ? QStringLiteral("#2E2E35") : QStringLiteral("#E4E4EA");
  const QString text = dark ? QStringLiteral("#F4F4F6") : QStringLiteral("#141416");
  const QString chipText = dark ? QStringLiteral("#C9C9D1") : QStringLiteral("#4A4A52");
  const QString accent = dark ? QStringLiteral("#9287FF") : QStringLiteral("#5748FF");
  const QString accentSoft = dark ? QStringLiteral("#2A2550") : QStringLiteral("#ECEAFF");
  // kChipPadding goes into the sheet as well as into the widths of fitChips(); the two must agree
  // or the labels no longer fit.
  setStyleSheet(
      QStringLiteral(
          "#home-search-box { background: %1; border: 1px solid %2; border-radius: %7px; }"
          "#home-search-input { background: transparent; color: %3; border: none;"
          " padding: 6px 2px; }"
          "QPushButton { color: %4; background: transparent; border: 1px solid %2; border-radius: 15px;"
          " padding: 5px %8px; min-height: 20px; }"
          "QPushButton:checked { color: %5; background: %6; border-color: %6; }")
          .arg(surface, border, text, chipText, accent, accentSoft,
               wide_ ? QStringLiteral("28") : QStringLiteral("22"), QString::number(kChipPadding)));
  // The glyphs are painted with a colour handed to them, so it is set here beside the sheet.
  for (design::IconButton* button : {clear_, voice_}) {
    button->setGlyphColor(QColor(chipText));
  }
  submit_->setGlyphColor(QColor(accent));
}

}  // namespace varnel::browser
