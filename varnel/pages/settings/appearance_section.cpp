/*
 * Builds the appearance settings as four cards and keeps the theme and accent choices in step with
 * the stored values. The option and swatch buttons do not tick themselves: a click asks a holder
 * from the container to store the new value, and the listeners set up in the constructor move the
 * selection when the holder reports it. A change made elsewhere comes back the same way. The theme
 * options also switch between a row and a column as the section is resized.
 */
#include "varnel/pages/settings/appearance_section.h"

#include "foundation/async/spawn.h"
#include "varnel/app/appearance_settings_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/home/home_page.h"
#include "varnel/browser/home/wallpaper_options.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/settings/appearance_rules.h"
#include "varnel/pages/settings/save_preference.h"
#include "varnel/pages/settings/settings_icons.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel/pages/settings/text_size_steps.h"
#include "varnel/pages/settings/wallpaper_preview.h"
#include "varnel_design/kit/text_scale.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace varnel::pages {

namespace {

// Blends each channel, alpha included, in a straight line: progress 0 gives from, 1 gives to, and
// red going from 0.2 to 0.6 is 0.3 at progress 0.25. Progress has to stay within 0 to 1, since
// QColor::fromRgbF expects channels in that range.
QColor mixed(const QColor& from, const QColor& to, double progress) {
  return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * progress,
                          from.greenF() + (to.greenF() - from.greenF()) * progress,
                          from.blueF() + (to.blueF() - from.blueF()) * progress,
                          from.alphaF() + (to.alphaF() - from.alphaF()) * progress);
}

// One theme choice: a preview of the mode in full form, one line in compact form. It shows the stored
// mode, so a click asks for the change instead of ticking itself; its look follows over 160 ms.
class ThemeOption : public QAbstractButton {
 public:
  static constexpr int kLookMs = 160;

  ThemeOption(app::ThemeMode mode, const QString& label, bool selected, QWidget* parent)
      : QAbstractButton(parent), mode_(mode), look_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("settings-theme-") + app::themeModeName(mode));
    setText(label);
    setCheckable(true);
    setChecked(selected);
    setAccessibleName(label + QStringLiteral(" theme"));
    setCursor(Qt::PointingHandCursor);
    // Set directly, without the animation, so that the first paint already shows the final look.
    // The member has no default value, so this must come before any painting.
    progress_ = selected ? 1.0 : 0.0;
    look_->setDuration(kLookMs);
    look_->setEasingCurve(QEasingCurve::OutCubic);
    connect(look_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      progress_ = value.toDouble();
      update();
    });
  }

  app::ThemeMode mode() const { return mode_; }

  // The listener calls this on all options for each change, so an unchanged one returns early. The
  // animation starts from the current progress_, not from 0 or 1: a choice reversed at 0.4 runs
  // from 0.4 back to 0 without a jump.
  void setSelected(bool selected) {
    if (selected == isChecked()) return;
    setChecked(selected);
    look_->stop();
    look_->setStartValue(progress_);
    look_->setEndValue(selected ? 1.0 : 0.0);
    look_->start();
  }

  void setCompact(bool compact) {
    compact_ = compact;
    setMinimumHeight(compact ? 48 : 128);
    updateGeometry();
    update();
  }
  QSize sizeHint() const override { return {160, compact_ ? 48 : 128}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = browser::page_kit::primary(this);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor tint = primary;
    tint.setAlphaF(0.06 * progress_);
    painter.setBrush(tint);
    painter.setPen(QPen(mixed(browser::page_kit::outline(this), primary, progress_), 1.0 + 0.5 * progress_));
    painter.drawRoundedRect(box, 14, 14);
    QRectF line = box.adjusted(14, 0, -14, 0);
    if (!compact_) {
      // The preview is 84 pixels high whatever the height of the box: in a 128-pixel option the
      // box is 126 high, the bottom moves up by 126 - 94 = 32, and those 32 pixels are left for
      // the label line.
      const QRectF preview = box.adjusted(10, 10, -10, -(box.height() - 94));
      paintPreview(painter, preview);
      line.setTop(preview.bottom());
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(design::TextScale::font(this, 14, QFont::Medium));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text());
    const QRectF mark(line.right() - 20, line.center().y() - 10, 20, 20);
    painter.setPen(QPen(mixed(browser::page_kit::muted(this), primary, progress_), 1.6));
    QColor fill = primary;
    fill.setAlphaF(progress_);
    painter.setBrush(fill);
    painter.drawEllipse(mark.adjusted(2, 2, -2, -2));
    // The tick follows isChecked(), which flips at once, while the colours around it follow
    // progress_ and fade.
    if (isChecked()) {
      painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath check;
      check.moveTo(mark.left() + 6, mark.center().y());
      check.lineTo(mark.left() + 9, mark.center().y() + 3);
      check.lineTo(mark.right() - 6, mark.center().y() - 3);
      painter.drawPath(check);
    }
  }

 private:
  void paintPreview(QPainter& painter, const QRectF& preview) const {
    const QColor light(0xF0, 0xF1, 0xF5);
    const QColor dark(0x25, 0x26, 0x2B);
    painter.setPen(Qt::NoPen);
    QPainterPath clip;
    clip.addRoundedRect(preview, 10, 10);
    // The clip rounds the corners of the plain rectangles below. It has to be undone by restore(),
    // or the label and the mark drawn afterwards would be cut to the preview.
    painter.save();
    painter.setClipPath(clip);
    if (mode_ == app::ThemeMode::system) {
      painter.fillRect(QRectF(preview.left(), preview.top(), preview.width() / 2, preview.height()), light);
      painter.fillRect(QRectF(preview.center().x(), preview.top(), preview.width() / 2, preview.height()),
                       dark);
    } else {
      const bool isDark = mode_ == app::ThemeMode::dark;
      painter.fillRect(preview, isDark ? dark : light);
      painter.fillRect(QRectF(preview.left(), preview.top(), preview.width(), 14),
                       isDark ? QColor(0x41, 0x42, 0x4A) : QColor(Qt::white));
    }
    painter.restore();
  }

  // QAbstractButton calls this on a click and then emits clicked(). Doing nothing here keeps the
  // tick where it is, while setChecked() from setSelected() still works.
  void nextCheckState() override {}

  app::ThemeMode mode_;
  bool compact_ = false;
  QVariantAnimation* look_;
  // 0 shows the option unselected, 1 selected.
  double progress_;
};

// A round accent swatch; the chosen one carries a check mark and a ring.
class AccentSwatch : public QAbstractButton {
 public:
  AccentSwatch(quint32 accent, bool selected, QWidget* parent) : QAbstractButton(parent), accent_(accent) {
    const QString name = AppearanceRules::accentName(accent);
    // The number is written in decimal, so 0xFF2563EB gives settings-accent-4280640491.
    setObjectName(QStringLiteral("settings-accent-") + QString::number(accent));
    setToolTip(name);
    setAccessibleName(name + QStringLiteral(" accent"));
    setCheckable(true);
    setChecked(selected);
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 48-pixel button leaves a disc 40 pixels across. The ring below covers the outer 2
    // pixels, which keeps a gap of 2 pixels between ring and disc.
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(accent_));
    painter.drawEllipse(box);
    if (!isChecked()) return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath check;
    check.moveTo(box.left() + box.width() * 0.28, box.center().y());
    check.lineTo(box.left() + box.width() * 0.44, box.center().y() + box.height() * 0.15);
    check.lineTo(box.right() - box.width() * 0.26, box.center().y() - box.height() * 0.15);
    painter.drawPath(check);
  }

 private:
  // It shows the stored accent: a click asks for the change instead of ticking itself.
  void nextCheckState() override {}

  quint32 accent_;
};

}  // namespace

AppearanceSection::AppearanceSection(SettingsContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("settings-appearance-section"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The cards come first because themeCard() and accentCard() fill themeOptions_ and swatches_,
  // which the listeners below go through.
  column->addWidget(themeCard());
  column->addWidget(accentCard());
  column->addWidget(backgroundCard());
  column->addWidget(textCard());
  // A choice made here or anywhere else moves the selection once its holder has it.
  watching_.push_back(context_.container->read(app::themeModeProvider)->listen([this](app::ThemeMode mode) {
    for (QWidget* option : std::as_const(themeOptions_)) {
      // The cast relies on themeCard() filling the list with nothing but ThemeOption objects. The
      // header cannot name that type, as it is local to this file.
      auto* theme = static_cast<ThemeOption*>(option);
      theme->setSelected(theme->mode() == mode);
    }
  }));
  watching_.push_back(context_.container->read(app::appearanceSettingsProvider)
                          ->listen([this](const app::AppearanceSettings& now) {
                            // setChecked() does not emit clicked(), so following the holder does
                            // not start another save. An accent that matches no swatch leaves all
                            // of them unticked.
                            for (const auto& [accent, swatch] : swatches_)
                              swatch->setChecked(accent == now.accent);
                          }));
}

QWidget* AppearanceSection::themeCard() {
  auto theme = context_.container->read(app::themeModeProvider);
  auto* body = new QWidget;
  themeGrid_ = new QGridLayout(body);
  themeGrid_->setContentsMargins(14, 14, 14, 14);
  const std::pair<app::ThemeMode, QString> modes[] = {{app::ThemeMode::light, QStringLiteral("Light")},
                                                      {app::ThemeMode::dark, QStringLiteral("Dark")},
                                                      {app::ThemeMode::system, QStringLiteral("System")}};
  for (const auto& [mode, label] : modes) {
    auto* option = new ThemeOption(mode, label, theme->state() == mode, body);
    connect(option, &QAbstractButton::clicked, this, [theme, mode = mode] {
      foundation::spawn(theme->setMode(mode), QStringLiteral("settings: theme"));
    });
    themeOptions_ << option;
  }
  // The section may not have its real width yet. This call puts the options into the grid, and
  // resizeEvent() corrects the form when the width is known.
  placeThemeOptions();
  return new browser::BrowserSettingsCard(QStringLiteral("Theme"),
                                          QStringLiteral("Set the mood for your browser."), {body}, this);
}

// The 28 pixels are the grid's left and right margins of 14. A section 387 pixels wide leaves 359
// and stacks the options; 388 leaves 360 and keeps them in a row, unless the text factor calls for
// stacking.
void AppearanceSection::placeThemeOptions() {
  const bool compact = AppearanceRules::compactThemeOptions(width() - 28, design::TextScale::factorFor(this));
  // compact_ is empty on the first call, so the options are placed then in either form. Later
  // calls go on only when the form changes, which spares a new layout on each resize step.
  if (compact_ == compact) return;
  compact_ = compact;
  for (QWidget* option : themeOptions_) themeGrid_->removeWidget(option);
  themeGrid_->setHorizontalSpacing(12);
  themeGrid_->setVerticalSpacing(10);
  for (int index = 0; index < themeOptions_.size(); ++index) {
    static_cast<ThemeOption*>(themeOptions_[index])->setCompact(compact);
    if (compact) {
      themeGrid_->addWidget(themeOptions_[index], index, 0);
    } else {
      themeGrid_->addWidget(themeOptions_[index], 0, index);
    }
  }
}

// The placement reads width(), which already holds the new size when this event arrives. If
// placing changes the height and brings another resize of the same width, the early return in
// placeThemeOptions() ends the cycle.
void AppearanceSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeThemeOptions();
}

QWidget* AppearanceSection::accentCard() {
  auto appearance = context_.container->read(app::appearanceSettingsProvider);
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  for (const quint32 accent : app::AppearanceSettings::kAccents) {
    auto* swatch = new AccentSwatch(accent, appearance->state().accent == accent, body);
    // The write is handed to savePreference() as a function, not as a started task, along with the
    // notice callback. The holder and the accent are captured by value, because the loop variable
    // is gone when the click comes.
    connect(swatch, &QAbstractButton::clicked, this, [appearance, notice = context_.notice, accent] {
      foundation::spawn(
          savePreference(notice, [appearance, accent] { return appearance->setAccent(accent); }),
          QStringLiteral("settings: accent"));
    });
    row->addWidget(swatch);
    swatches_.emplace_back(accent, swatch);
  }
  row->addStretch(1);
  return new browser::BrowserSettingsCard(
      QStringLiteral("Accent color"),
      QStringLiteral("A personal touch for buttons, highlights and controls."), {body}, this);
}

QWidget* AppearanceSection::backgroundCard() {
  const QString id = context_.container->read(app::wallpaperIdProvider)->state();
  auto* link = new SettingsLink(settingsIcon(SettingsSection::appearance), AppearanceRules::wallpaperName(id),
                                QStringLiteral("Choose a background"),
                                [container = context_.container, self = QPointer<AppearanceSection>(this)] {
                                  // The QPointer turns null when the section is deleted, so
                                  // window() is not called on a section that is gone.
                                  if (self)
                                    browser::HomePage::showWallpaperPicker(*container, self->window());
                                });
  link->setObjectName(QStringLiteral("settings-wallpaper"));
  auto* preview = new QWidget;
  auto* frame = new QVBoxLayout(preview);
  frame->setContentsMargins(14, 14, 14, 4);
  frame->addWidget(new WallpaperPreview(browser::wallpaperAssetFor(id), preview));
  return new browser::BrowserSettingsCard(QStringLiteral("New-tab background"), std::nullopt, {preview, link},
                                          this);
}

// The size is only shown here. The link selects the accessibility category, for which
// additionalSettingsContent() builds a TextSizeSection.
QWidget* AppearanceSection::textCard() {
  const double scale = context_.container->read(app::appearanceSettingsProvider)->state().textScale;
  return new browser::BrowserSettingsCard(
      QStringLiteral("Text and display"), std::nullopt,
      {new SettingsLink(
          settingsIcon(SettingsSection::accessibility), QStringLiteral("Text size"),
          QString::number(TextSizeSteps::percent(scale)) + QStringLiteral("% · Adjust in accessibility"),
          [select = context_.select] { select(QStringLiteral("accessibility")); })},
      this);
}

}  // namespace varnel::pages
