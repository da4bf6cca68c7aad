/*
 * Checks the application's widget style at two levels. Scroll bar geometry is computed from
 * options filled in by hand, with no widget involved. The other tests install the style for the
 * whole application, put a theme's palette on a widget where colours matter, and compare pixels of
 * the rendered image with that theme's values. Nothing is shown on screen, so polishing, sizes and
 * focus are set up explicitly.
 */
#include "varnel_design/app_style.h"
#include "varnel_design/theme_applier.h"
#include "varnel_design/varnel_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using varnel::design::AppStyle;

namespace {

// Describes a scroll bar as Qt would hand it to the style. The rectangle starts at 0,0, so a
// part's top or left is also its distance from the start of the bar, and left to right keeps the
// horizontal start on the left.
QStyleOptionSlider bar(Qt::Orientation orientation, int length, int maximum, int pageStep, int value) {
  QStyleOptionSlider option;
  option.orientation = orientation;
  option.rect = orientation == Qt::Vertical ? QRect(0, 0, AppStyle::kScrollBarExtent, length)
                                            : QRect(0, 0, length, AppStyle::kScrollBarExtent);
  option.minimum = 0;
  option.maximum = maximum;
  option.pageStep = pageStep;
  option.sliderPosition = value;
  option.sliderValue = value;
  option.direction = Qt::LeftToRight;
  return option;
}

TEST(AppStyleTest, TheScrollHandleShowsTheVisibleShareAndTheArrowsHaveNoRoom) {
  struct Case {
    Qt::Orientation orientation;
    int length, maximum, pageStep, value;
    int handleStart, handleLength;
  };
  // The handle's length is the bar's length times pageStep / (maximum + pageStep): 300 * 50 / 150
  // = 100. It travels over the remaining 200 pixels, so value 50 of 100 starts it at 100. In the
  // long list the share is below one pixel and the smallest length, 32, applies. A bar of 20
  // cannot hold 32, so the handle fills it and stays at 0 even at the highest value.
  const Case cases[] = {
      {Qt::Vertical, 300, 100, 50, 0, 0, 100},      // a third of the content shows
      {Qt::Vertical, 300, 100, 50, 100, 200, 100},  // at the end, the handle reaches the end
      {Qt::Vertical, 300, 100, 50, 50, 100, 100},   // halfway
      {Qt::Horizontal, 300, 10000, 10, 0, 0, 32},   // a long list keeps a handle that can be grabbed
      {Qt::Vertical, 300, 0, 10, 0, 0, 300},        // nothing to scroll
      {Qt::Horizontal, 20, 100, 10, 100, 0, 20},    // a bar shorter than the smallest handle
  };
  for (const Case& c : cases) {
    const QStyleOptionSlider option = bar(c.orientation, c.length, c.maximum, c.pageStep, c.value);
    const QRect handle = AppStyle::scrollBarPart(option, QStyle::SC_ScrollBarSlider);
    const bool vertical = c.orientation == Qt::Vertical;
    EXPECT_EQ(vertical ? handle.top() : handle.left(), c.handleStart) << c.length << " " << c.value;
    EXPECT_EQ(vertical ? handle.height() : handle.width(), c.handleLength) << c.length << " " << c.value;
    EXPECT_TRUE(AppStyle::scrollBarPart(option, QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(AppStyle::scrollBarPart(option, QStyle::SC_ScrollBarSubLine).isEmpty());
    const QRect before = AppStyle::scrollBarPart(option, QStyle::SC_ScrollBarSubPage);
    const QRect after = AppStyle::scrollBarPart(option, QStyle::SC_ScrollBarAddPage);
    // With no arrows, the two page areas and the handle have to fill the bar without gap or
    // overlap: halfway that is 100 + 100 + 100 = 300.
    EXPECT_EQ((vertical ? before.height() + after.height() : before.width() + after.width()) + c.handleLength,
              c.length);
  }
}

// The style is the application's for the length of a test, and Qt's own again afterwards.
class AppStyleWidgetTest : public ::testing::Test {
 protected:
  // The name is read in the initializer list, before the body replaces the style; read later, it
  // would name the installed style. A name is kept rather than a pointer because the application
  // owns its style and deletes it on replacement.
  AppStyleWidgetTest() : before_(QApplication::style()->name()) { varnel::design::installAppStyle(); }
  ~AppStyleWidgetTest() override { QApplication::setStyle(QStyleFactory::create(before_)); }

  QString before_;
};

TEST_F(AppStyleWidgetTest, AScrollBarIsThinAndAPressAtItsEndPagesInsteadOfStepping) {
  QScrollBar scroll(Qt::Vertical);
  scroll.setRange(0, 1000);
  scroll.setPageStep(100);
  scroll.resize(scroll.sizeHint().width(), 300);
  EXPECT_EQ(scroll.sizeHint().width(), AppStyle::kScrollBarExtent);
  QStyleOptionSlider option;
  // This copies the widget's rectangle, state and palette but nothing about its range, so the
  // orientation, limits and page step follow by hand and have to match the values set on the
  // widget above.
  option.initFrom(&scroll);
  option.orientation = Qt::Vertical;
  option.minimum = 0;
  option.maximum = 1000;
  option.pageStep = 100;
  // One point just inside each end of the 300 pixel bar, where a style with arrow buttons would
  // report them.
  for (const QPoint at : {QPoint(5, 1), QPoint(5, 298)}) {
    const QStyle::SubControl part =
        scroll.style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, at, &scroll);
    EXPECT_NE(part, QStyle::SC_ScrollBarAddLine);
    EXPECT_NE(part, QStyle::SC_ScrollBarSubLine);
  }
}

TEST_F(AppStyleWidgetTest, ADialogTakesTheSurfaceAndItsDefaultButtonTheAccentInBothLooks) {
  for (const auto& theme : {varnel::design::varnelLightTheme(), varnel::design::varnelDarkTheme()}) {
    QDialog dialog;
    dialog.setPalette(varnel::design::paletteFor(theme));
    auto* row = new QHBoxLayout(&dialog);
    row->setContentsMargins(24, 24, 24, 24);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    auto* save = new QPushButton(QStringLiteral("Save"), &dialog);
    // A push button in a dialog is auto-default unless told otherwise and can take over the
    // default role on focus. Turning it off leaves Save as the one button that may be drawn in the
    // accent.
    cancel->setAutoDefault(false);
    save->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save);
    dialog.ensurePolished();
    dialog.resize(320, 100);
    const QImage image = dialog.grab().toImage();
    // A button's geometry is relative to the dialog, as the image is, so its top left corner plus
    // an offset gives the pixel. Six pixels in at half height is past the button's edge.
    const auto colourAt = [&](const QWidget* widget, QPoint offset) {
      return image.pixelColor(widget->geometry().topLeft() + offset).rgba();
    };
    // Column 10 lies within the layout's margin of 24, so no button covers it and the dialog's own
    // background shows; column 0 is the dialog's border.
    EXPECT_EQ(image.pixelColor(10, 50).rgba(), theme.scheme.surface);
    EXPECT_EQ(image.pixelColor(0, 50).rgba(), theme.divider) << "its edge";
    EXPECT_EQ(colourAt(save, QPoint(6, save->height() / 2)), theme.scheme.primary);
    EXPECT_EQ(colourAt(cancel, QPoint(6, cancel->height() / 2)), theme.scheme.surface);
    EXPECT_GE(save->height(), AppStyle::kButtonHeight);
  }
}

// Where the keys are shows in both looks: an unticked box has an edge that stands out from the surface
// it is on (not a shade of the surface, lost on a dark one), and a focused filled button a ring inside.
TEST_F(AppStyleWidgetTest, AnUntickedBoxAndAFocusedFilledButtonShowInBothLooks) {
  for (const auto& theme : {varnel::design::varnelLightTheme(), varnel::design::varnelDarkTheme()}) {
    const QPalette palette = varnel::design::paletteFor(theme);
    QWidget card;
    card.setPalette(palette);
    card.setAutoFillBackground(true);
    auto* box = new QCheckBox(QStringLiteral("Don't let this page ask more questions"), &card);
    box->adjustSize();
    card.resize(box->size());
    const QImage image = card.grab().toImage();
    QStyleOptionButton tick;
    tick.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &tick, box);
    const int surface = qGray(palette.color(QPalette::Window).rgb());
    // Keeps the largest grey difference found anywhere in the indicator. One clear edge pixel is
    // enough, so the test does not depend on where in the indicator the style draws its line.
    int strongest = 0;
    for (int x = indicator.left(); x <= indicator.right(); ++x) {
      for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
        strongest = std::max(strongest, std::abs(qGray(image.pixel(x, y)) - surface));
      }
    }
    EXPECT_GE(strongest, 80) << "the box's edge against the surface";

    QImage button(120, 40, QImage::Format_ARGB32_Premultiplied);
    button.fill(palette.color(QPalette::Window));
    QStyleOptionButton focused;
    focused.rect = button.rect();
    focused.palette = palette;
    // Focus is stated in the option, since a widget in a window that is never shown would not get
    // it. The primitive is drawn straight into an image for the same reason.
    focused.state = QStyle::State_Enabled | QStyle::State_HasFocus;
    focused.features = QStyleOptionButton::DefaultButton;
    QPainter painter(&button);
    QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &focused, &painter);
    painter.end();
    // The centre of the 120 by 40 button has to be plain accent, while two pixels below the top
    // edge the ring has to interrupt it.
    EXPECT_EQ(button.pixelColor(60, 20).rgb(), palette.color(QPalette::Highlight).rgb()) << "its fill";
    EXPECT_NE(button.pixelColor(60, 2).rgb(), palette.color(QPalette::Highlight).rgb()) << "its ring";
  }
}

TEST_F(AppStyleWidgetTest, ADividerIsAHairlineInTheOutlineColourNotTheTextColour) {
  for (const auto& theme : {varnel::design::varnelLightTheme(), varnel::design::varnelDarkTheme()}) {
    // Qt draws plain and sunken lines with different palette colours, so each shadow could go
    // wrong on its own; both have to end up in the divider colour.
    for (const QFrame::Shadow shadow : {QFrame::Plain, QFrame::Sunken}) {
      QFrame divider;
      divider.setFrameShape(QFrame::HLine);
      divider.setFrameShadow(shadow);
      divider.setPalette(varnel::design::paletteFor(theme));
      divider.setAutoFillBackground(true);
      // A height of 9 gives the frame a single middle row, 4. Rows 3 and 5 then show whether the
      // line spreads beyond one pixel.
      divider.resize(100, 9);
      const QImage image = divider.grab().toImage();
      EXPECT_EQ(image.pixelColor(50, 4).rgba(), theme.divider);
      EXPECT_EQ(image.pixelColor(50, 3).rgba(), theme.scaffoldBackground) << "one pixel thick";
      EXPECT_EQ(image.pixelColor(50, 5).rgba(), theme.scaffoldBackground) << "one pixel thick";
    }
  }
}

TEST_F(AppStyleWidgetTest, AMessageWithDetailsIsTitledByItsFirstLine) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Clear history?"), QStringLiteral("Clear history?"),
                  QMessageBox::Cancel);
  box.setInformativeText(QStringLiteral("This removes every history entry."));
  // Polishing normally happens when a window is first shown; asking for it here lets the style
  // adjust the box without opening it.
  box.ensurePolished();
  // Qt gives the label of the main text this object name. The informative text has a label of its
  // own, so the lookup cannot return that one.
  const auto* title = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->font().bold());
}

}  // namespace
