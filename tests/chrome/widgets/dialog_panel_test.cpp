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
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QApplication>
#include <QCheckBox>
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

// The question over a page that `window` stands for, as shown now.
varnel::browser::ScriptDialogPanel* shownQuestion(QWidget& window) {
  for (auto* panel : window.findChildren<varnel::browser::ScriptDialogPanel*>()) {
    if (panel->isVisible()) return panel;
  }
  return nullptr;
}

std::shared_ptr<std::optional<webview_windows::ScriptDialogAnswer>> askOver(
    QWidget* page, webview_windows::ScriptDialog dialog) {
  auto answer = std::make_shared<std::optional<webview_windows::ScriptDialogAnswer>>();
  [](QPointer<QWidget> parent, webview_windows::ScriptDialog dialog,
     std::shared_ptr<std::optional<webview_windows::ScriptDialogAnswer>> answer) -> QCoro::Task<> {
    *answer = co_await varnel::browser::ScriptDialogPanel::ask(parent, std::move(dialog));
  }(page, std::move(dialog), answer);
  return answer;
}

// A page's question is a panel inside the page's own area, in its window's theme, never a window of its
// own; a prompt answers with what the user typed once OK is pressed; Escape dismisses a question; the
// page's message shows as the text it is, never as markup; from the page's second question on the user
// can stop it asking.
TEST(ScriptDialogPanelTest, AnswersWithTheTypedTextOnOkDismissesOnEscapeAndCanStopThePage) {
  QWidget window;
  const varnel::design::VarnelTheme dark = varnel::design::varnelDarkTheme();
  varnel::design::applyTheme(&window, dark);
  auto* page = new QWidget(&window);
  page->setGeometry(0, 60, 800, 540);
  window.resize(800, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  auto typed = askOver(page, {webview_windows::ScriptDialogKind::prompt, QStringLiteral("<b>Name</b>?"),
                              QStringLiteral("Ada"), QStringLiteral("https://a.example/")});
  auto* panel = shownQuestion(window);
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->isWindow());
  EXPECT_EQ(panel->parentWidget(), page);
  EXPECT_EQ(panel->geometry(), page->rect());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(panel->title(), QStringLiteral("a.example says"));
  EXPECT_EQ(panel->titleLabel()->palette().color(QPalette::WindowText), toQColor(dark.scheme.onSurface));
  auto* card = panel->findChild<QWidget*>(QStringLiteral("script-dialog-card"));
  EXPECT_EQ(card->grab().toImage().pixelColor(card->width() / 2, 3).rgb(),
            toQColor(dark.scheme.surface).rgb());
  EXPECT_EQ(panel->stopAsking(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), panel->field());
  auto* message = panel->findChild<QLabel*>(QStringLiteral("script-dialog-message"));
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
  EXPECT_EQ(message->text(), QStringLiteral("<b>Name</b>?"));
  panel->field()->setText(QStringLiteral("Ada Lovelace"));
  panel->okButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return typed->has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE((*typed)->accepted);
  EXPECT_EQ((*typed)->text, QStringLiteral("Ada Lovelace"));
  EXPECT_FALSE((*typed)->stopAsking);

  auto dismissed =
      askOver(page, {webview_windows::ScriptDialogKind::confirm, QStringLiteral("Leave?"), {}, {}});
  panel = shownQuestion(window);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->title(), QStringLiteral("This page says"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed->has_value(); }, test::kEventWaitMs));
  EXPECT_FALSE((*dismissed)->accepted);

  auto stopped = askOver(page, {webview_windows::ScriptDialogKind::alert,
                                QStringLiteral("Again"),
                                {},
                                QStringLiteral("https://a.example/"),
                                true});
  panel = shownQuestion(window);
  ASSERT_TRUE(panel && panel->stopAsking());
  EXPECT_EQ(panel->stopAsking()->text(), QStringLiteral("Don't let this page ask more questions"));
  panel->stopAsking()->setChecked(true);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stopped->has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE((*stopped)->accepted);
  EXPECT_TRUE((*stopped)->stopAsking);
}

// Who asks stays readable whatever the host's length: a long host goes on to a second line and, longer
// still, loses its start, so the registrable end and "says" always show within the panel, at the user's
// text size too.
TEST(ScriptDialogPanelTest, TheTitleKeepsTheEndOfALongHostAndSays) {
  struct TitleCase {
    QString url;
    QString ending;
  };
  const TitleCase cases[] = {
      {QStringLiteral("https://www.paypal.com.secure-account-verification-center.example/login"),
       QStringLiteral("secure-account-verification-center.example says")},
      {QStringLiteral("https://a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.bank.example/"),
       QStringLiteral("z.bank.example says")},
      {QStringLiteral("http://127.0.0.1:8000/"), QStringLiteral("127.0.0.1 says")},
  };
  for (const double scale : {1.0, 1.3}) {
    QWidget window;
    varnel::design::TextScale::apply(&window, scale);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const TitleCase& c : cases) {
      SCOPED_TRACE(c.url.toStdString() + " at " + std::to_string(scale));
      auto answer =
          askOver(&window, {webview_windows::ScriptDialogKind::alert, QStringLiteral("Hi"), {}, c.url});
      auto* panel = shownQuestion(window);
      ASSERT_TRUE(panel);
      QLabel* title = panel->titleLabel();
      EXPECT_TRUE(QString(title->text()).remove(u'\n').endsWith(c.ending)) << title->text().toStdString();
      for (const QString& line : title->text().split(u'\n')) {
        EXPECT_LE(title->fontMetrics().horizontalAdvance(line), title->contentsRect().width());
      }
      EXPECT_LE(title->geometry().right(),
                panel->findChild<QWidget*>(QStringLiteral("script-dialog-card"))->width());
      panel->okButton()->click();
      ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, test::kEventWaitMs));
    }
  }
}

}  // namespace
