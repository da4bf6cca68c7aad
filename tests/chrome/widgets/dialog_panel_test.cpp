#include "event_wait.h"
#include "run_task.h"
#include "varnel/browser/home/home_quick_actions.h"
#include "varnel/browser/home/quick_action_dialog.h"
#include "varnel/browser/widgets/clear_browsing_data_dialog.h"
#include "varnel/browser/widgets/form_review_dialog.h"
#include "varnel/browser/widgets/rename_download_dialog.h"
#include "varnel/browser/widgets/save_form_details_dialog.h"
#include "varnel/browser/widgets/script_dialog_panel.h"
#include "varnel/browser/widgets/tab_group_dialogs.h"
#include "varnel/pages/add_bookmark_dialog.h"
#include "varnel/pages/download_location_dialog.h"
#include "varnel/pages/page_info_dialog.h"
#include "varnel/pages/research_editor_dialog.h"
#include "varnel/pages/settings/exceptions_dialog.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/theme_applier.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

using varnel::design::toQColor;

struct Case {
  QString title;
  std::function<QDialog*(QWidget* parent)> make;
  // The field that takes the keys when the dialog opens.
  QString firstField;
};

varnel::browser::HomeQuickAction quickAction(const QString& title) {
  for (const auto& action : varnel::browser::homeQuickActions()) {
    if (action.title() == title) return action;
  }
  return {};
}

QLabel* shownLabel(const QDialog* dialog, const QString& text) {
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->text() == text && label->isVisible()) return label;
  }
  return nullptr;
}

// Opens each dialog from a dark window whose field has the keys, and closes it with Escape.
TEST(DialogPanel, EachDialogIsAPanelInItsWindowsThemeThatTakesTheKeysAndGivesThemBack) {
  const Case cases[] = {
      {QStringLiteral("Edit Bookmark"),
       [](QWidget* parent) {
         return new varnel::pages::AddBookmarkDialog(
             varnel::Bookmark{.id = QStringLiteral("1"), .url = QStringLiteral("https://a.example/")},
             parent);
       },
       QStringLiteral("bookmark-title-field")},
      {QStringLiteral("Download location"),
       [](QWidget* parent) {
         return new varnel::pages::DownloadLocationDialog(QStringLiteral("Downloads"), parent);
       },
       QStringLiteral("download-location-field")},
      {QStringLiteral("Add tab to group"),
       [](QWidget* parent) {
         return new varnel::browser::AddToGroupDialog({{QStringLiteral("g1"), QStringLiteral("Work")}},
                                                      std::nullopt, parent);
       },
       QStringLiteral("group-row")},
      {QStringLiteral("New tab group"),
       [](QWidget* parent) { return new varnel::browser::NewTabGroupDialog(parent); },
       QStringLiteral("group-name")},
      {QStringLiteral("Research a topic"),
       [](QWidget* parent) {
         return new varnel::browser::QuickActionDialog(quickAction(QStringLiteral("Research a topic")),
                                                       parent);
       },
       QStringLiteral("home-quick-action-field")},
      {QStringLiteral("Schedule research"),
       [](QWidget* parent) { return new varnel::pages::ResearchEditorDialog(std::nullopt, {}, parent); },
       QStringLiteral("research-title")},
      {QStringLiteral("Allow ads on these sites"),
       [](QWidget* parent) {
         return new varnel::pages::ExceptionsDialog(QStringLiteral("a.example"), parent);
       },
       QStringLiteral("settings-exceptions-field")},
      {QStringLiteral("Fill this form"),
       [](QWidget* parent) {
         return new varnel::browser::FormReviewDialog(
             QStringLiteral("https://forms.test"),
             {varnel::services::LocalFormField{.id = QStringLiteral("f0"),
                                               .label = QStringLiteral("Full name"),
                                               .type = QStringLiteral("text"),
                                               .formId = QStringLiteral("0")}},
             {}, {}, parent);
       },
       QStringLiteral("form-review-field-f0")},
      {QStringLiteral("Save these form details?"),
       [](QWidget* parent) {
         return new varnel::browser::SaveFormDetailsDialog(
             QStringLiteral("Details for forms.test"),
             {varnel::services::AutomationFormField{.name = QStringLiteral("name"),
                                                    .value = QStringLiteral("Ada"),
                                                    .label = QStringLiteral("Full name")}},
             parent);
       },
       QStringLiteral("save-form-details-save")},
      {QStringLiteral("Clear browsing data"),
       [](QWidget* parent) {
         return new varnel::browser::ClearBrowsingDataDialog(true, false, std::nullopt, parent);
       },
       QStringLiteral("browsingHistory")},
      {QStringLiteral("Rename download"),
       [](QWidget* parent) {
         return new varnel::browser::RenameDownloadDialog(
             QStringLiteral("report.pdf"), [](const QString&) -> QCoro::Task<bool> { co_return true; },
             parent);
       },
       QStringLiteral("rename-download-field")},
      {QStringLiteral("Page info"),
       [](QWidget* parent) {
         return new varnel::pages::PageInfoDialog({{QStringLiteral("Title"), QStringLiteral("A page")}},
                                                  QStringLiteral("https://a.example/"),
                                                  QStringLiteral("Kept."), parent);
       },
       QStringLiteral("page-info-close")},
      {QStringLiteral("a.example says"),
       [](QWidget* parent) {
         return new varnel::browser::ScriptDialogPanel(
             {webview_windows::ScriptDialogKind::prompt, QStringLiteral("Your name?"), QStringLiteral("Ada"),
              QStringLiteral("https://a.example/")},
             parent);
       },
       QStringLiteral("script-dialog-field")},
      {QStringLiteral("This page says"),
       [](QWidget* parent) {
         return new varnel::browser::ScriptDialogPanel(
             {webview_windows::ScriptDialogKind::alert, QStringLiteral("Saved <b>1</b>"), {}, QString()},
             parent);
       },
       QStringLiteral("script-dialog-ok")},
  };
  const varnel::design::VarnelTheme dark = varnel::design::varnelDarkTheme();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    QWidget window;
    varnel::design::applyTheme(&window, dark);
    auto* field = new QLineEdit(&window);
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    QPointer<QDialog> dialog = c.make(&window);
    QCoro::Task<int> closed = varnel::design::openDialog(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == dialog->windowHandle(); },
                                test::kEventWaitMs));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Kept above the window it opened from.
    EXPECT_EQ(dialog->windowHandle()->transientParent(), window.windowHandle());

    // Named inside its own frame, in the window's colours.
    QLabel* title = shownLabel(dialog, c.title);
    ASSERT_TRUE(title);
    EXPECT_LT(title->mapTo(dialog.data(), QPoint()).y(), 40);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), toQColor(dark.scheme.onSurface));
    const QImage shot = dialog->grab().toImage();
    EXPECT_EQ(shot.pixelColor(dialog->width() / 2, 3).rgb(), toQColor(dark.scheme.surface).rgb());
    // Rounded: the corners are cut from the window itself.
    EXPECT_FALSE(dialog->mask().contains(QPoint(1, 1)));
    EXPECT_FALSE(dialog->mask().contains(QPoint(dialog->width() - 2, dialog->height() - 2)));
    EXPECT_TRUE(dialog->mask().contains(dialog->rect().center()));

    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), c.firstField);
    // Tab leaves every multi-line field as it leaves a line, so the keys reach the buttons after it.
    for (QPlainTextEdit* area : dialog->findChildren<QPlainTextEdit*>()) {
      area->setFocus();
      const QString text = area->toPlainText();
      QTest::keyClick(area, Qt::Key_Tab);
      EXPECT_NE(QApplication::focusWidget(), area) << area->objectName().toStdString();
      EXPECT_EQ(area->toPlainText(), text);
    }
    dialog->findChild<QWidget*>(c.firstField)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(test::runTask(std::move(closed)), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, test::kEventWaitMs));
    delete dialog;
  }
}

// A page's prompt answers with what the user typed once OK is pressed; Escape dismisses a question; the
// page's message shows as the text it is, never as markup.
TEST(ScriptDialogPanelTest, AnswersWithTheTypedTextOnOkAndDismissesOnEscape) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto asked = [&window](webview_windows::ScriptDialog dialog) {
    auto answer = std::make_shared<std::optional<webview_windows::ScriptDialogAnswer>>();
    [](QPointer<QWidget> parent, webview_windows::ScriptDialog dialog,
       std::shared_ptr<std::optional<webview_windows::ScriptDialogAnswer>> answer) -> QCoro::Task<> {
      *answer = co_await varnel::browser::ScriptDialogPanel::ask(parent, std::move(dialog));
    }(&window, std::move(dialog), answer);
    return answer;
  };
  auto typed = asked({webview_windows::ScriptDialogKind::prompt, QStringLiteral("<b>Name</b>?"),
                      QStringLiteral("Ada"), QStringLiteral("https://a.example/")});
  auto* panel = window.findChild<varnel::browser::ScriptDialogPanel*>();
  ASSERT_TRUE(panel);
  auto* message = panel->findChild<QLabel*>(QStringLiteral("script-dialog-message"));
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
  EXPECT_EQ(message->text(), QStringLiteral("<b>Name</b>?"));
  panel->field()->setText(QStringLiteral("Ada Lovelace"));
  panel->okButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return typed->has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE((*typed)->accepted);
  EXPECT_EQ((*typed)->text, QStringLiteral("Ada Lovelace"));

  auto dismissed = asked({webview_windows::ScriptDialogKind::confirm, QStringLiteral("Leave?"), {}, {}});
  QCoreApplication::processEvents();
  panel = window.findChild<varnel::browser::ScriptDialogPanel*>(QStringLiteral("script-dialog"));
  ASSERT_TRUE(panel);
  QTest::keyClick(panel, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed->has_value(); }, test::kEventWaitMs));
  EXPECT_FALSE((*dismissed)->accepted);
}

}  // namespace
