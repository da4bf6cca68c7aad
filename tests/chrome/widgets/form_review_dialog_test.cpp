/*
 * Follows a form from the page's inspection data to the values a person allowed to be filled in.
 * The first tests cover how one field is read and saved, the next ones the rules of the review
 * state without any window, and the last ones the dialog driven by real key and mouse events. The
 * dialog tests run on a fake clock, so they must call read() to let time pass before the dialog
 * takes input. Where review() is awaited, the steps are queued on a timer first, because the wait
 * blocks the test body.
 */
#include "varnel/browser/widgets/form_review_dialog.h"
#include "event_wait.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "person_pointer.h"
#include "quiet_start.h"
#include "run_task.h"
#include "varnel/browser/widgets/form_review_state.h"
#include "varnel/browser/widgets/surface_guard_rules.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using varnel::browser::FormReviewDialog;
using varnel::browser::FormReviewState;
using varnel::browser::ManualFormField;
using varnel::services::AutomationFormField;
using varnel::services::AutomationProfile;
using varnel::services::LocalFormField;
using varnel::services::LocalFormOption;
using varnel::services::ReviewedFormValues;

LocalFormField field(const char* id, const char* key, const char* formId, const char* type = "text",
                     bool required = false) {
  return LocalFormField{
      .id = QString::fromUtf8(id),
      .key = QString::fromUtf8(key),
      .label = QString::fromUtf8(key).toUpper(),
      .type = QString::fromUtf8(type),
      .formId = QString::fromUtf8(formId),
      .actionOrigin = QStringLiteral("https://form") + QString::fromUtf8(formId) + QStringLiteral(".test"),
      .required = required};
}

LocalFormField countryField(const char* id, const char* formId) {
  LocalFormField country = field(id, "country", formId, "select-one");
  country.options = {{QStringLiteral("in"), QStringLiteral("India")},
                     {QStringLiteral("de"), QStringLiteral("Germany")}};
  // The field arrives with a choice already made, so "in" counts as its value even when a test
  // never touches it.
  country.value = QStringLiteral("in");
  return country;
}

// Sets no type, so the field keeps the default one. A test that needs a saved field to be refused
// sets the type itself.
AutomationFormField savedField(const char* name, const char* value) {
  return AutomationFormField{.name = QString::fromUtf8(name), .value = QString::fromUtf8(value)};
}

// The second string is the id of the form the field belongs to: Password sits in form 0 and Card
// number in form 1. Choosing a form narrows the list by this id.
const QList<ManualFormField> kManual{{QStringLiteral("Password"), QStringLiteral("0")},
                                     {QStringLiteral("Card number"), QStringLiteral("1")}};

TEST(LocalFormFieldTest, ReadsTheInspectionLenientlyAndSavesSelectsAsSelect) {
  const LocalFormField read = LocalFormField::fromMap(foundation::parseJson(QStringLiteral(
      R"({"id":"f3","key":"country","label":"Country","type":"select-one","formId":2,"actionOrigin":"https://a.test",)"
      R"("required":"true","options":[{"value":"de","label":"Germany"},"junk",{"value":1,"label":true}]})")));
  // Numbers and booleans given where text is expected become their text, here 2 to "2", and
  // further down 1 to "1" and true to "true".
  EXPECT_EQ(read.formId, QStringLiteral("2"));
  // The inspection gave no value, which reads as empty text and not as a failure.
  EXPECT_EQ(read.value, QString());
  EXPECT_FALSE(read.required) << "only a JSON true marks a field required";
  // Three entries were given, but the bare string "junk" is no option object and is dropped, so
  // the second kept option is the third entry.
  ASSERT_EQ(read.options.size(), 2);
  EXPECT_EQ(read.options[1].value, QStringLiteral("1"));
  EXPECT_EQ(read.options[1].label, QStringLiteral("true"));
  // Options must be a list; an object in that place gives no options at all.
  EXPECT_TRUE(LocalFormField::fromMap(foundation::parseJson(QStringLiteral(R"({"options":{"a":1}})")))
                  .options.isEmpty());

  const AutomationFormField saved = read.saved(QStringLiteral("de"));
  EXPECT_EQ(saved.name, QStringLiteral("country"));
  // The page's "select-one" is stored as plain "select", while a type such as "email" is stored
  // unchanged.
  EXPECT_EQ(saved.type, QStringLiteral("select"));
  EXPECT_EQ(saved.label, QStringLiteral("Country"));
  EXPECT_TRUE(saved.isSafe());
  EXPECT_EQ(field("f0", "email", "0", "email").saved(QStringLiteral("a@b.test")).type,
            QStringLiteral("email"));
}

TEST(FormReviewStateTest, FieldsOfTwoFormsWaitForAChoiceAndListEveryManualField) {
  FormReviewState state(QStringLiteral("https://page.test"),
                        {field("f0", "name", "0"), field("f1", "email", "0"), field("f2", "city", "1")},
                        kManual);
  // With two form ids present nothing is chosen for the person, and until then no field is offered
  // for editing.
  EXPECT_EQ(state.chosenFormId(), std::nullopt);
  EXPECT_TRUE(state.fields().isEmpty());
  ASSERT_EQ(state.formChoices().size(), 2);
  // A choice is named after the first field of its form, followed by the field count. The word
  // "fields" stays the same for one field.
  EXPECT_EQ(state.formChoices()[0].text, QStringLiteral("NAME · 2 fields"));
  EXPECT_EQ(state.formChoices()[1].text, QStringLiteral("CITY · 1 fields"));
  EXPECT_EQ(state.manualLabels(), (QStringList{QStringLiteral("Password"), QStringLiteral("Card number")}));
  EXPECT_FALSE(state.next());
  EXPECT_EQ(state.error(), FormReviewState::kChooseForm);

  // Set before any form is chosen. The value is kept by field id and turns up in selectedValues()
  // once form 1 is chosen.
  state.setValue(QStringLiteral("f2"), QStringLiteral("Pune"));
  state.chooseForm(QStringLiteral("1"));
  EXPECT_EQ(state.error(), FormReviewState::kChooseForm) << "choosing a form keeps the error text";
  EXPECT_EQ(state.manualLabels(), QStringList{QStringLiteral("Card number")});
  EXPECT_EQ(state.destination(), QStringLiteral("https://form1.test"));
  // A successful check is what clears the error; choosing the form alone did not.
  EXPECT_TRUE(state.next());
  EXPECT_EQ(state.error(), std::nullopt);
  EXPECT_EQ(state.selectedValues(), (QMap<QString, QString>{{QStringLiteral("f2"), QStringLiteral("Pune")}}));
}

TEST(FormReviewStateTest, OneFormIsChosenAtOnce) {
  const FormReviewState state(QStringLiteral("https://page.test"),
                              {field("f0", "name", "7"), field("f1", "email", "7")}, {});
  // Both fields carry the id 7, so there is nothing to choose between. The form still appears as
  // the single entry of formChoices().
  EXPECT_EQ(state.chosenFormId(), QStringLiteral("7"));
  EXPECT_EQ(state.fields().size(), 2);
  EXPECT_EQ(state.formChoices().size(), 1);
}

// One run of next(): the values are entered by field id, and no error means that the state must
// move on to the review step.
struct CheckCase {
  const char* name;
  QList<LocalFormField> fields;
  QList<std::pair<const char*, QString>> values;
  std::optional<QString> error;
};

TEST(FormReviewStateTest, ChecksRequiredThenBlankThenUnsupportedInThisOrder) {
  // A checkbox is a type the review cannot save. It blocks the form even when nothing was entered
  // for it, as the case with only a name filled in shows. Where a required field is blank as well,
  // that error is reported first.
  const LocalFormField checkbox = field("f2", "subscribe", "0", "checkbox");
  const std::vector<CheckCase> cases{
      {"a required field left blank",
       {field("f0", "name", "0", "text", true), field("f1", "email", "0")},
       {{"f0", QStringLiteral("  ")}, {"f1", QStringLiteral("a@b.test")}},
       FormReviewState::kRequiredMissing},
      {"only blanks",
       {field("f0", "name", "0"), field("f1", "email", "0")},
       {{"f0", QStringLiteral(" \t")}, {"f1", QString()}},
       FormReviewState::kNothingEntered},
      {"a required blank before an unsupported field",
       {field("f0", "name", "0", "text", true), checkbox},
       {{"f2", QStringLiteral("yes")}},
       FormReviewState::kRequiredMissing},
      {"a field that cannot be saved",
       {field("f0", "name", "0"), checkbox},
       {{"f0", QStringLiteral("Ada")}},
       FormReviewState::kUnsupported},
      {"a value over 2000 characters",
       {field("f0", "name", "0")},
       {{"f0", QString(2001, u'a')}},
       FormReviewState::kUnsupported},
      {"2000 characters", {field("f0", "name", "0")}, {{"f0", QString(2000, u'a')}}, std::nullopt},
  };
  for (const CheckCase& c : cases) {
    // Each case gets a fresh state, so neither values nor an error carry over from the case
    // before.
    FormReviewState state(QStringLiteral("https://page.test"), c.fields, {});
    for (const auto& [id, value] : c.values) state.setValue(QString::fromUtf8(id), value);
    // The return value, the error text and the step must agree: a refused check leaves the state
    // on the edit step.
    EXPECT_EQ(state.next(), !c.error) << c.name;
    EXPECT_EQ(state.error(), c.error) << c.name;
    EXPECT_EQ(state.reviewing(), !c.error) << c.name;
  }
}

TEST(FormReviewStateTest, SavedDetailsFillOnlyUnambiguousSafeOfferedValues) {
  FormReviewState state(QStringLiteral("https://page.test"),
                        {field("f0", "name", "0"), field("f1", "email", "0"), field("f2", "phone", "0"),
                         countryField("f3", "0")},
                        {});
  // Typed before the profile is applied, to show that an ambiguous match does not overwrite it:
  // the profile holds two emails, and neither is picked.
  state.setValue(QStringLiteral("f1"), QStringLiteral("typed@mail.test"));
  AutomationFormField hiddenPhone = savedField("phone", "555");
  // The name would match the phone field, but the hidden type makes the saved field unsafe, so the
  // phone stays empty.
  hiddenPhone.type = QStringLiteral("hidden");
  state.useProfile(AutomationProfile{
      .id = QStringLiteral("p"),
      .name = QStringLiteral("Home"),
      .fields = {savedField("name", "Ada"), savedField("email", "one@mail.test"),
                 savedField("email", "two@mail.test"), hiddenPhone, savedField("country", "fr")}});
  EXPECT_EQ(state.value(QStringLiteral("f0")), QStringLiteral("Ada"));
  EXPECT_EQ(state.value(QStringLiteral("f1")), QStringLiteral("typed@mail.test")) << "two saved emails";
  EXPECT_EQ(state.value(QStringLiteral("f2")), QString()) << "an unsafe saved field is ignored";
  EXPECT_EQ(state.value(QStringLiteral("f3")), QStringLiteral("in")) << "France is not offered";

  // The field already holds "in", so this also shows that a single, offered match replaces an
  // existing value.
  state.useProfile(AutomationProfile{.fields = {savedField("country", "de")}});
  EXPECT_EQ(state.value(QStringLiteral("f3")), QStringLiteral("de"));
  // The result is a position in the field's option list: "in" is 0 and "de" is 1.
  EXPECT_EQ(state.selectedOption(state.fields()[3]), 1);
}

TEST(FormReviewStateTest, TheResultHoldsOnlyNonBlankValuesAndItsTextOnlyTheCount) {
  FormReviewState state(QStringLiteral("https://page.test"),
                        {field("f0", "name", "0"), field("f1", "email", "0", "email"),
                         field("f2", "city", "0"), countryField("f3", "0"), field("f4", "other", "1")},
                        {});
  // The lone field f4 makes a second form, so the choice has to be made by hand here. Its value is
  // entered below but must not reach the result.
  state.chooseForm(QStringLiteral("0"));
  state.setValue(QStringLiteral("f0"), QStringLiteral(" Ada "));
  state.setValue(QStringLiteral("f1"), QStringLiteral("ada@mail.test"));
  state.setValue(QStringLiteral("f2"), QStringLiteral("   "));
  state.setValue(QStringLiteral("f4"), QStringLiteral("not in this form"));
  const ReviewedFormValues result = state.result();
  // Blank is judged without the surrounding spaces, but the value is kept as typed: " Ada " keeps
  // both spaces, while f2 with three spaces is left out. The untouched country still counts
  // through its preset value.
  EXPECT_EQ(result.values, (QMap<QString, QString>{{QStringLiteral("f0"), QStringLiteral(" Ada ")},
                                                   {QStringLiteral("f1"), QStringLiteral("ada@mail.test")},
                                                   {QStringLiteral("f3"), QStringLiteral("in")}}));
  ASSERT_EQ(result.fields.size(), 3);
  EXPECT_EQ(result.fields[0].name, QStringLiteral("name"));
  EXPECT_EQ(result.fields[0].value, QStringLiteral(" Ada "));
  // The blank city is missing from this list too, so the country moves up from the fourth field to
  // index 2.
  EXPECT_EQ(result.fields[2].type, QStringLiteral("select"));
  // Printing a result gives the count only, so names, addresses and other entries do not end up in
  // a log line.
  EXPECT_EQ(result.toString(), QStringLiteral("ReviewedFormValues(3 local fields)"));
}

// Searches the whole tree below the parent, not only direct children, and gives null when nothing
// matches. Tests use the null to prove that a control is absent.
template <typename T>
T* child(const QWidget& parent, const QString& name) {
  return parent.findChild<T*>(name);
}

// A null name such as QString() matches every label, which lets a test look for a text wherever it
// stands.
QStringList texts(const QWidget& parent, const QString& name) {
  QStringList found;
  for (const QLabel* label : parent.findChildren<QLabel*>(name)) found.append(label->text());
  return found;
}

// A missing error label and an empty one both read as empty text.
QString errorText(const QWidget& dialog) {
  const auto* error = child<QLabel>(dialog, QStringLiteral("form-review-error"));
  return error ? error->text() : QString();
}

// Picks an entry of a drop-down the way a user does with the keyboard.
void pick(const QWidget& dialog, const QString& name, int index) {
  auto* combo = child<QComboBox>(dialog, name);
  ASSERT_NE(combo, nullptr) << name.toStdString();
  // Starts one entry before the wanted one so that the Down key lands on it; for index 0 that is
  // -1, no selection. The last step has to be a real key, because setting the index from code does
  // not send the signal a person's choice sends.
  combo->setCurrentIndex(index - 1);
  QTest::keyClick(combo, Qt::Key_Down);
}

// A click as the user makes it, the pointer brought to the button.
void click(const QWidget& dialog, const char* name) {
  // A failed assertion below returns from this helper only, and the calling test carries on with
  // its next line.
  auto* button = child<QPushButton>(dialog, QString::fromUtf8(name));
  ASSERT_NE(button, nullptr) << name;
  ASSERT_TRUE(button->isVisible()) << name;
  test::clickAsAPerson(button);
}

// The dialog's times come from a clock the test moves, which starts after every key pressed so far in the
// program: nobody is typing when a test begins. The dialog takes keys and clicks once it could be read.
class FormReviewDialogTest : public ::testing::Test {
 protected:
  // Shown in the active window, and read.
  void showAndRead(QWidget& dialog) {
    // Keys go to the active window, so the dialog is activated first, and the reading time passes
    // only after that. Callers wrap this in ASSERT_NO_FATAL_FAILURE, since the assertion cannot
    // end the test from here.
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    read();
  }
  // Time passes, long enough for what is shown to be read and the typing before to end.
  void read() { timers_.advance(varnel::browser::SurfaceGuardRules::kQuietTime); }

  // The order is needed: the timers and the clock override both refer to this clock, so it is
  // created before them and destroyed after them. The timer source gets its address, so advancing
  // the timers moves the clock too.
  foundation::FakeClock clock_{test::quietStart()};
  foundation::ClockOverride clockOverride_{clock_};
  foundation::async::FakeTimerSource timers_{&clock_};
  foundation::async::TimerSourceOverride timersOverride_{timers_};
};

TEST_F(FormReviewDialogTest, TwoFormsShowTheChooserAndNoFieldUntilOneIsChosen) {
  FormReviewDialog dialog(
      QStringLiteral("https://page.test"),
      {field("f0", "name", "0"), field("f1", "email", "0"), field("f2", "city", "1")}, kManual,
      {AutomationProfile{.name = QStringLiteral("Home"), .fields = {savedField("city", "Pune")}}});
  ASSERT_NO_FATAL_FAILURE(showAndRead(dialog));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Fill this form"));
  EXPECT_EQ(child<QScrollArea>(dialog, QStringLiteral("form-review-scroll"))->widget()->width(),
            FormReviewDialog::kContentWidth);
  auto* chooser = child<QComboBox>(dialog, QStringLiteral("form-review-form-chooser"));
  ASSERT_NE(chooser, nullptr);
  // An index of -1 means that no entry is preselected, although both forms are listed.
  EXPECT_EQ(chooser->currentIndex(), -1);
  EXPECT_EQ(chooser->itemText(1), QStringLiteral("CITY · 1 fields"));
  // Saved details exist but are not offered yet; the profile list appears only after a form is
  // chosen.
  EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("form-review-profile")), nullptr);
  EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("form-review-field-f0")), nullptr);
  EXPECT_EQ(texts(dialog, QStringLiteral("form-review-manual")),
            (QStringList{QStringLiteral("• Password"), QStringLiteral("• Card number")}));

  click(dialog, "form-review-next");
  EXPECT_EQ(errorText(dialog), FormReviewState::kChooseForm);
  EXPECT_FALSE(dialog.state().reviewing());

  pick(dialog, QStringLiteral("form-review-form-chooser"), 1);
  EXPECT_EQ(errorText(dialog), FormReviewState::kChooseForm) << "the error stays until a check passes";
  EXPECT_EQ(texts(dialog, QStringLiteral("form-review-destination")),
            QStringList{QStringLiteral("Form destination: https://form1.test")});
  EXPECT_EQ(texts(dialog, QStringLiteral("form-review-manual")),
            QStringList{QStringLiteral("• Card number")});
  // The only profile has a city, and f2 is the city field of the chosen form, so picking the
  // profile fills its editor.
  pick(dialog, QStringLiteral("form-review-profile"), 0);
  EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("form-review-field-f2"))->text(), QStringLiteral("Pune"));
}

TEST_F(FormReviewDialogTest, FieldsTakeTheirKindOfEditorAndHints) {
  FormReviewDialog dialog(QStringLiteral("https://page.test"),
                          {field("f0", "email", "0", "email"), field("f1", "phone", "0", "tel", true),
                           field("f2", "name", "0"), countryField("f3", "0")},
                          {}, {});
  // A single form needs no chooser. The dialog is never shown in this test, as its editors already
  // exist after construction.
  EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("form-review-form-chooser")), nullptr);
  const auto* email = child<QLineEdit>(dialog, QStringLiteral("form-review-field-f0"));
  const auto* phone = child<QLineEdit>(dialog, QStringLiteral("form-review-field-f1"));
  const auto* name = child<QLineEdit>(dialog, QStringLiteral("form-review-field-f2"));
  ASSERT_TRUE(email && phone && name);
  EXPECT_EQ(email->maxLength(), 2000);
  EXPECT_TRUE(email->inputMethodHints() & Qt::ImhEmailCharactersOnly);
  EXPECT_TRUE(phone->inputMethodHints() & Qt::ImhDialableCharactersOnly);
  // The hint against predictive text applies whatever the type, while the email and dialling hints
  // follow the field's type.
  for (const QLineEdit* editor : {email, phone, name}) {
    EXPECT_TRUE(editor->inputMethodHints() & Qt::ImhNoPredictiveText);
  }
  EXPECT_FALSE(name->inputMethodHints() & (Qt::ImhEmailCharactersOnly | Qt::ImhDialableCharactersOnly));
  // A required field is marked by a star after its label, here the upper-case label that field()
  // made from "phone".
  EXPECT_TRUE(texts(dialog, QString()).contains(QStringLiteral("PHONE *")));
  const auto* country = child<QComboBox>(dialog, QStringLiteral("form-review-field-f3"));
  ASSERT_NE(country, nullptr);
  // The drop-down shows the option's label, although the field's value is "in".
  EXPECT_EQ(country->currentText(), QStringLiteral("India"));
}

TEST_F(FormReviewDialogTest, PageTextIsShownAsPlainText) {
  LocalFormField bold = field("f0", "name", "0");
  bold.label = QStringLiteral("<b>Name</b>");
  FormReviewDialog dialog(QStringLiteral("<i>https://page.test</i>"), {bold}, {}, {});
  // A Qt label left on automatic format would turn tags into formatting. The address and the field
  // label come from the page, so each label in the dialog is checked, not just those two.
  for (const QLabel* label : dialog.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_TRUE(texts(dialog, QString()).contains(QStringLiteral("<b>Name</b>")));
}

TEST_F(FormReviewDialogTest, ABlankRequiredFieldKeepsTheEditStepAndWhatWasTyped) {
  FormReviewDialog dialog(QStringLiteral("https://page.test"),
                          {field("f0", "name", "0", "text", true), field("f1", "city", "0")}, {}, {});
  ASSERT_NO_FATAL_FAILURE(showAndRead(dialog));
  // The optional field is filled so that the form is not blank as a whole, and the refusal can
  // only come from the required name.
  QTest::keyClicks(child<QLineEdit>(dialog, QStringLiteral("form-review-field-f1")), QStringLiteral("Pune"));
  click(dialog, "form-review-next");
  EXPECT_EQ(errorText(dialog), FormReviewState::kRequiredMissing);
  EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("form-review-field-f1"))->text(), QStringLiteral("Pune"));
  // The Allow button exists during the edit step but stays hidden until the review step.
  EXPECT_FALSE(child<QPushButton>(dialog, QStringLiteral("form-review-allow"))->isVisible());
}

// The dialog `parent` opened, once it shows in the active window.
FormReviewDialog* shownIn(QWidget* parent) {
  FormReviewDialog* dialog = nullptr;
  [[maybe_unused]] const bool shown = QTest::qWaitFor(
      [&] {
        // Stored on every round, even while the dialog is not yet active, so the return below must
        // check `shown` and not the pointer alone.
        dialog = parent->findChild<FormReviewDialog*>(QStringLiteral("form-review-dialog"));
        return dialog && QApplication::activeWindow() == dialog;
      },
      test::kEventWaitMs);
  return shown ? dialog : nullptr;
}

// Runs inside the dialog's own wait: types, reviews, goes back, changes a value and allows the fill, each
// step once the dialog could be read.
void driveToAllow(QWidget* parent, const std::function<void()>& read) {
  auto* dialog = shownIn(parent);
  ASSERT_NE(dialog, nullptr);
  read();
  auto* name = child<QLineEdit>(*dialog, QStringLiteral("form-review-field-f0"));
  QTest::keyClicks(name, QStringLiteral("Ada Lovelace"));
  QTest::keyClicks(child<QLineEdit>(*dialog, QStringLiteral("form-review-field-f1")),
                   QStringLiteral("ada@old.test"));
  pick(*dialog, QStringLiteral("form-review-field-f3"), 1);
  // Return in a text field works like the Next button and leads to the review step.
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(dialog->state().reviewing()) << errorText(*dialog).toStdString();
  // The contents have just changed, so time passes again before the next key.
  read();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Review before filling"));
  // The review step replaces the drop-down with a plain value label, so nothing can be edited
  // there.
  EXPECT_EQ(child<QComboBox>(*dialog, QStringLiteral("form-review-field-f3")), nullptr);
  EXPECT_EQ(child<QLabel>(*dialog, QStringLiteral("form-review-value-f1"))->text(),
            QStringLiteral("ada@old.test"));
  // The city was left blank; the review says so in words, where an empty line could be taken for a
  // value to be filled in.
  EXPECT_EQ(child<QLabel>(*dialog, QStringLiteral("form-review-value-f2"))->text(),
            QStringLiteral("Leave unchanged"));
  // Shows the value that will be sent, "de", and not the label "Germany" that the drop-down
  // displayed.
  EXPECT_EQ(child<QLabel>(*dialog, QStringLiteral("form-review-value-f3"))->text(), QStringLiteral("de"));
  EXPECT_TRUE(child<QLabel>(*dialog, QStringLiteral("form-review-value-f0"))->textInteractionFlags() &
              Qt::TextSelectableByMouse);

  QTest::keyClick(dialog, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible()) << "Enter on the review step never allows the fill";
  ASSERT_FALSE(dialog->state().reviewing()) << "Enter on the review step goes back to the fields";
  // Looked up afresh after the step change, since the review showed this field as a label and an
  // earlier pointer may no longer be its editor.
  auto* email = child<QLineEdit>(*dialog, QStringLiteral("form-review-field-f1"));
  ASSERT_EQ(email->text(), QStringLiteral("ada@old.test")) << "values stay when going back";
  // Without the selection the new address would be added to the old one instead of replacing it.
  email->selectAll();
  QTest::keyClicks(email, QStringLiteral("ada@new.test"));
  click(*dialog, "form-review-next");
  EXPECT_EQ(child<QLabel>(*dialog, QStringLiteral("form-review-value-f1"))->text(),
            QStringLiteral("ada@new.test"));
  // The changed address is on the review now, so the reading time passes once more before Allow is
  // clicked.
  read();
  click(*dialog, "form-review-allow");
}

TEST_F(FormReviewDialogTest, KeysAndClicksFromTypingToAllowingReturnExactlyTheReviewedValues) {
  QWidget parent;
  parent.show();
  // Queued before the review starts, because runTask() does not return until the dialog closes.
  // The timer fires inside that wait.
  QTimer::singleShot(0, &parent, [this, &parent] {
    driveToAllow(&parent, [this] { read(); });
    // A failed step leaves the dialog open: close it so the wait below ends.
    if (auto* dialog = parent.findChild<FormReviewDialog*>(); dialog && dialog->isVisible()) dialog->reject();
  });
  const std::optional<ReviewedFormValues> result = test::runTask(
      FormReviewDialog::review(&parent, QStringLiteral("https://page.test"),
                               {field("f0", "name", "0", "text", true), field("f1", "email", "0", "email"),
                                field("f2", "city", "0"), countryField("f3", "0")},
                               {}, {}));
  ASSERT_TRUE(result.has_value());
  // The result carries the address from the second pass, not the first, and leaves out f2, which
  // the review listed as unchanged.
  EXPECT_EQ(result->values, (QMap<QString, QString>{{QStringLiteral("f0"), QStringLiteral("Ada Lovelace")},
                                                    {QStringLiteral("f1"), QStringLiteral("ada@new.test")},
                                                    {QStringLiteral("f3"), QStringLiteral("de")}}));
  ASSERT_EQ(result->fields.size(), 3);
  EXPECT_EQ(result->fields[1].value, QStringLiteral("ada@new.test"));
}

// Holds back the moves a window is told of, as the widget over it never hears of them: the state a window
// manager leaves when it places a panel and Qt's window settles on the screen's corner meanwhile.
class UntoldMoves : public QObject {
 public:
  // Keeps a plain pointer and uses it again in the destructor, so the window must outlive this
  // object.
  explicit UntoldMoves(QWindow* window) : window_(window) { window->installEventFilter(this); }
  ~UntoldMoves() override { window_->removeEventFilter(this); }
  // Returning true stops the event before the window handles it, so the widget's stored geometry
  // stays as it was. Other events pass through.
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Move; }

 private:
  QWindow* window_;
};

// The review grows in place when what it shows needs more room (here the fields of the form chosen) and
// the page below it holds it: it stays over the page it opened over, where the window manager put it, even
// when the window believes it stands at the screen's corner, instead of leaving for the tab strip with the
// page undrawn behind.
TEST_F(FormReviewDialogTest, ItStaysOverItsPageWhenItGrows) {
  QWidget page;
  page.setGeometry(200, 150, 1000, 760);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QList<LocalFormField> fields{field("f0", "name", "0")};
  // Form 0 has one field and form 1 has three, so choosing form 1 needs more rows and makes the
  // dialog grow.
  for (const char* id : {"f1", "f2", "f3"}) fields.append(field(id, id, "1"));
  auto* dialog = new FormReviewDialog(QStringLiteral("https://page.test"), fields, {}, {}, &page);
  dialog->open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  const QRect before = dialog->geometry();
  // If the dialog already stood at the corner, the move below would change nothing and the test
  // would prove nothing.
  ASSERT_NE(before.topLeft(), QPoint(0, 0));
  {
    // The events are processed while the filter is still in place, so the Move is swallowed here.
    // The filter goes at the end of this block, before the dialog grows.
    const UntoldMoves untold(dialog->windowHandle());
    dialog->windowHandle()->setPosition(0, 0);
    QCoreApplication::processEvents();
  }
  // Confirms the mismatch the test needs: the window was sent to the corner, but the widget still
  // reports its old place.
  ASSERT_EQ(dialog->geometry().topLeft(), before.topLeft());
  read();
  pick(*dialog, QStringLiteral("form-review-form-chooser"), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->height() > before.height(); }, test::kEventWaitMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog->geometry().topLeft(), before.topLeft());
  // Growing must bring both views together again: the widget keeps its place, and the window
  // reports that same place instead of the corner.
  EXPECT_EQ(dialog->windowHandle()->position(), before.topLeft());
  dialog->reject();
  // Deleted before `page` leaves scope. Deleting a child takes it off its parent's list, so the
  // page does not delete it again.
  delete dialog;
}

// A review taller than the window it opens over stands inside that window and scrolls, also once the
// window is made smaller, instead of standing past the window's top over the tab strip.
TEST_F(FormReviewDialogTest, ItFitsInsideAWindowTooShortForItAndScrolls) {
  QWidget window;
  window.setGeometry(120, 200, 900, 420);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QList<LocalFormField> fields;
  // Twelve fields in one form: it is chosen at once, and its rows need more height than the
  // window's 420 pixels.
  for (int i = 0; i < 12; ++i) {
    // The named array keeps the characters alive while field() copies them.
    const QByteArray id = "f" + QByteArray::number(i);
    fields.append(field(id.constData(), id.constData(), "0"));
  }
  auto* dialog = new FormReviewDialog(QStringLiteral("https://page.test"), fields, {}, {}, &window);
  dialog->open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  const auto inside = [&] {
    // Compares the window's inner area in screen coordinates with the dialog's outer frame, so the
    // dialog's title bar has to fit as well. It reads both sizes anew on each call and can be used
    // again after the resize.
    return QRect(window.mapToGlobal(QPoint(0, 0)), window.size()).contains(dialog->frameGeometry());
  };
  // Waits instead of checking once, as the window system may place and size the dialog a little
  // later.
  EXPECT_TRUE(QTest::qWaitFor(inside, test::kEventWaitMs))
      << "window " << window.geometry().y() << "+" << window.height() << ", review "
      << dialog->frameGeometry().y() << "+" << dialog->frameGeometry().height();
  const QScrollBar* bar =
      child<QScrollArea>(*dialog, QStringLiteral("form-review-scroll"))->verticalScrollBar();
  // A maximum above 0 means that the content is taller than the visible part, so rows are reached
  // by scrolling and not cut off.
  EXPECT_GT(bar->maximum(), 0) << "the fields scroll inside the review";

  // Takes another 80 pixels away while the dialog is open, so it has to adapt after it was first
  // placed.
  window.resize(900, 340);
  EXPECT_TRUE(QTest::qWaitFor(inside, test::kEventWaitMs))
      << "window " << window.geometry().y() << "+" << window.height() << ", review "
      << dialog->frameGeometry().y() << "+" << dialog->frameGeometry().height();
  dialog->reject();
  delete dialog;
}

TEST_F(FormReviewDialogTest, CancelGivesNoResult) {
  QWidget parent;
  parent.show();
  QTimer::singleShot(0, &parent, [this, &parent] {
    auto* dialog = shownIn(&parent);
    ASSERT_NE(dialog, nullptr);
    read();
    // Something is typed first, so the test shows that cancelling drops entered values too.
    QTest::keyClicks(child<QLineEdit>(*dialog, QStringLiteral("form-review-field-f0")),
                     QStringLiteral("Ada"));
    click(*dialog, "form-review-cancel");
  });
  // Cancelling gives no result at all, which a caller can tell apart from a result with an empty
  // list of values.
  EXPECT_EQ(test::runTask(FormReviewDialog::review(&parent, QStringLiteral("https://page.test"),
                                                   {field("f0", "name", "0")}, {}, {})),
            std::nullopt);
}

}  // namespace
