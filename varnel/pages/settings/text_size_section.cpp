/*
 * Builds the text-size card and keeps the percentage, the slider and a preview sentence on one
 * scale. A slider move puts its value in pending_ and showScale() draws from it; without a pending
 * value it draws the stored scale. save() writes through the appearance notifier, then clears
 * pending_ and draws again, so the card ends on what is stored.
 */
#include "varnel/pages/settings/text_size_section.h"

#include "foundation/async/spawn.h"
#include "varnel/app/appearance_settings_notifier.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/settings/save_preference.h"
#include "varnel/pages/settings/text_size_steps.h"
#include "varnel_design/kit/text_scale.h"

#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {
constexpr double kPreviewPixels = 15;
}

TextSizeSection::TextSizeSection(SettingsContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("settings-text-size-section"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(10);
  percent_ = browser::page_kit::plainLabel({}, 28, QFont::Bold, body);
  percent_->setObjectName(QStringLiteral("settings-text-size-percent"));
  column->addWidget(percent_);
  slider_ = new QSlider(Qt::Horizontal, body);
  slider_->setObjectName(QStringLiteral("settings-text-size"));
  slider_->setRange(0, TextSizeSteps::kSteps);
  // Qt's default page step of 10 would cross the whole range of nine steps at once.
  slider_->setPageStep(1);
  column->addWidget(slider_);
  preview_ = browser::page_kit::plainLabel(QStringLiteral("A little more space to read, think and explore."),
                                           kPreviewPixels, QFont::Normal, body);
  preview_->setObjectName(QStringLiteral("settings-text-size-preview"));
  preview_->setWordWrap(true);
  // showScale() sets this label's pixel size with the scale factor already worked in, so scaling
  // it again would count the factor twice.
  design::TextScale::exempt(preview_);
  column->addWidget(preview_);
  QLabel* note = browser::page_kit::plainLabel(
      QStringLiteral(
          "Your device text-size preference also applies. Website text follows each site and its page "
          "zoom."),
      12, QFont::Normal, body);
  note->setWordWrap(true);
  browser::page_kit::setMuted(note);
  column->addWidget(note);
  auto* reset = new browser::TextButton(QStringLiteral("Reset text size"), body);
  reset->setObjectName(QStringLiteral("settings-text-size-reset"));
  reset_ = reset;
  column->addWidget(reset_, 0, Qt::AlignLeft);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new browser::BrowserSettingsCard(
      QStringLiteral("Text size"), QStringLiteral("Adjust text throughout the VARNEL interface."), {body},
      this));

  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    pending_ = TextSizeSteps::value(step);
    showScale();
    // While the handle is held down a move only previews. Arrow keys and the wheel move the slider
    // without holding it, so no release follows and the value is saved here.
    if (!slider_->isSliderDown()) foundation::spawn(save(*pending_), QStringLiteral("settings: text size"));
  });
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    // Reads the slider, not pending_, which is still empty when the handle is pressed and let go
    // without moving.
    foundation::spawn(save(TextSizeSteps::value(slider_->value())), QStringLiteral("settings: text size"));
  });
  connect(reset_, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(save(1.0), QStringLiteral("settings: text size")); });
  showScale();
}

double TextSizeSection::savedScale() const {
  return context_.container->read(app::appearanceSettingsProvider)->state().textScale;
}

void TextSizeSection::showScale() {
  const double shown = shownScale();
  const int percent = TextSizeSteps::percent(shown);
  percent_->setText(QString::number(percent) + QLatin1Char('%'));
  {
    // Without the blocker setValue() would emit valueChanged and start a save just from drawing. A
    // stored 0.97 sits at step 2, for example, and would be overwritten with 0.95.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(TextSizeSteps::step(shown));
  }
  slider_->setToolTip(QString::number(percent) + QLatin1Char('%'));
  slider_->setAccessibleDescription(QString::number(percent) + QStringLiteral(" percent"));
  // The interface is already drawn at the saved scale: the preview shows what saving would change.
  const double factor = design::TextScale::factorFor(this);
  const double saved = savedScale();
  QFont font = preview_->font();
  // With a factor of 1.5, a saved scale of 1.0 and 1.2 shown, the preview gets 15 * 1.5 * 1.2 /
  // 1.0 = 27 pixels. A factor or saved scale that is not positive leaves it at 15, and qMax keeps
  // the size valid for QFont.
  font.setPixelSize(
      qMax(1, qRound(kPreviewPixels * (factor > 0 && saved > 0 ? factor * shown / saved : 1.0))));
  preview_->setFont(font);
  reset_->setEnabled(percent != 100);
}

QCoro::Task<> TextSizeSection::save(double value) {
  // Taken before the first suspension, because the section can be destroyed while the save runs;
  // after that no member may be touched.
  const foundation::async::LifetimeToken life = life_.token();
  auto appearance = context_.container->read(app::appearanceSettingsProvider);
  // Built before the co_await: g++ 12 destroys temporaries of an awaited call twice.
  QCoro::Task<bool> saving =
      savePreference(context_.notice, [appearance, value]() { return appearance->setTextScale(value); });
  co_await std::move(saving);
  if (!life) co_return;
  // The result of the save is not looked at: if nothing was stored, the slider goes back to the
  // stored scale.
  pending_.reset();
  showScale();
}

}  // namespace varnel::pages
