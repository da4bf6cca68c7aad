/*
 * Checks the dialog that asks before form details are kept: one test builds it directly and reads
 * its words, the other opens it through ask and compares the answer for each way out. In the
 * second, a queued timer plays the user while runTask waits, so the timer has to be set before the
 * task is run.
 */
#include "varnel/browser/widgets/save_form_details_dialog.h"
#include "run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using varnel::browser::SaveFormDetailsDialog;
using varnel::services::AutomationFormField;

// The first value carries markup; the second field has no label, so its name has to stand in for
// it, giving "city: London".
const QList<AutomationFormField> kFields{
    AutomationFormField{.name = QStringLiteral("fullname"),
                        .value = QStringLiteral("<b>Ada</b>"),
                        .label = QStringLiteral("Full name")},
    AutomationFormField{.name = QStringLiteral("city"), .value = QStringLiteral("London")}};

TEST(SaveFormDetailsDialogTest, ShowsExactlyWhatIsKeptAsPlainText) {
  SaveFormDetailsDialog dialog(QStringLiteral("Home"), kFields);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save these form details?"));
  QStringList lines;
  for (const QLabel* label : dialog.findChildren<QLabel*>(QStringLiteral("save-form-details-field"))) {
    // A QLabel left on its default AutoText would draw Ada in bold while text() still returned the
    // tags, so comparing the text alone would not notice.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    lines.append(label->text());
  }
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Full name: <b>Ada</b>"), QStringLiteral("city: London")}));
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts.append(label->text());
  EXPECT_TRUE(
      texts.contains(QStringLiteral("These permitted fields will be saved in platform secure storage on this "
                                    "device as Home. AI receives no field values.")));
  EXPECT_EQ(dialog.saveButton()->text(), QStringLiteral("Save on this device"));
  EXPECT_EQ(dialog.notNowButton()->text(), QStringLiteral("Not now"));
}

TEST(SaveFormDetailsDialogTest, OnlySavingAnswersYes) {
  const struct {
    const char* name;
    std::function<void(SaveFormDetailsDialog&)> answer;
    bool yes;
  } cases[] = {
      {"save", [](SaveFormDetailsDialog& dialog) { dialog.saveButton()->click(); }, true},
      {"not now", [](SaveFormDetailsDialog& dialog) { dialog.notNowButton()->click(); }, false},
      {"closed", [](SaveFormDetailsDialog& dialog) { dialog.close(); }, false},
  };
  for (const auto& entry : cases) {
    QWidget parent;
    parent.show();
    // Even at zero delay this waits for the event loop, so it looks for the dialog only after ask
    // has been called. If it finds none, nothing answers.
    QTimer::singleShot(0, &parent, [&] {
      if (auto* dialog = parent.findChild<SaveFormDetailsDialog*>()) entry.answer(*dialog);
    });
    EXPECT_EQ(test::runTask(SaveFormDetailsDialog::ask(&parent, QStringLiteral("Home"), kFields)), entry.yes)
        << entry.name;
  }
}

}  // namespace
