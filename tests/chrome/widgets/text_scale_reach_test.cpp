#include "app_container.h"
#include "drawn_texts.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "print_qstring.h"
#include "run_task.h"
#include "varnel/app/appearance_settings.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/home/home_page.h"
#include "varnel/browser/home/home_suggestion_panel.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
#include "varnel/browser/widgets/assistant/assistant_answer.h"
#include "varnel/browser/widgets/assistant/assistant_composer.h"
#include "varnel/browser/widgets/form_review_dialog.h"
#include "varnel/browser/widgets/omnibox_suggestion_list.h"
#include "varnel/browser/widgets/tab_group_dialogs.h"
#include "varnel/devtools/application_panel.h"
#include "varnel/devtools/devtools_tab_strip.h"
#include "varnel/devtools/element_details_pane.h"
#include "varnel/devtools/performance_panel.h"
#include "varnel/devtools/sources_panel.h"
#include "varnel/extensions/add_extension_sheet.h"
#include "varnel/pages/help_page.h"
#include "varnel/pages/settings/settings_category.h"
#include "varnel/pages/settings/settings_page.h"
#include "varnel/services/news_feed_providers.h"
#include "varnel/workspace/file_explorer.h"
#include "varnel/workspace/workspace_notifier.h"
#include "varnel_design/appearance_text_scaler.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace Qt::StringLiterals;

QByteArray feedBody() {
  QByteArray items;
  for (int i = 0; i < 3; ++i) {
    items += QStringLiteral(
                 "<item><title>Story %1</title><link>https://news.example/%1</link>"
                 "<pubDate>Mon, 02 Sep 2024 09:00:00 GMT</pubDate></item>")
                 .arg(i)
                 .toUtf8();
  }
  return "<rss version=\"2.0\"><channel>" + items + "</channel></rss>";
}

// The screen's root as the app dresses it: the theme's text sizes and the user's factor on every font a
// widget set itself.
void applyScale(QWidget* root, double factor) {
  varnel::design::applyTheme(
      root, varnel::design::withTextScale(varnel::design::varnelLightTheme(),
                                          varnel::design::AppearanceTextScaler(1.0, factor)));
  varnel::design::TextScale::apply(root, factor);
}

// Builds a screen into `root`, and says once it shows what it is tried for.
struct Screen {
  std::string name;
  std::function<void(QWidget* root)> build;
  std::function<bool(QWidget* root)> ready;
  // Texts that must be drawn, so the case cannot pass by drawing nothing.
  QStringList drawn;
  // What the user does once it shows, if anything.
  std::function<void(QWidget* root)> act = {};
};

// A dialog laid into the screen as one of its widgets, so the screen draws it.
QWidget* embedded(QDialog* dialog) {
  dialog->setWindowFlags(Qt::Widget);
  return dialog;
}

// A screen is ready once a widget of this name shows.
std::function<bool(QWidget* root)> hasVisible(const char* name) {
  return [name = QString::fromLatin1(name)](QWidget* root) {
    const QList<QWidget*> found = root->findChildren<QWidget*>(name);
    return std::any_of(found.begin(), found.end(), [](QWidget* w) { return w->isVisible(); });
  };
}

class TextScaleReachTest : public ::testing::Test {
 protected:
  TextScaleReachTest() {
    server_.route("GET", "/rss.xml", [this](const test::FakeRequest&) {
      return feedDown_ ? test::FakeReply::text("", 503) : test::FakeReply::text(feedBody());
    });
    app_.installOn(container_);
    container_.overrideWith(varnel::services::newsFeedSettingsProvider, [this](foundation::Ref&) {
      varnel::services::NewsFeedSettings settings;
      settings.feedUrl = server_.url("/rss.xml");
      settings.articleHosts = {QStringLiteral("news.example")};
      settings.imageHost = QStringLiteral("img.news.example");
      settings.attribution = QStringLiteral("Example News");
      return settings;
    });
    container_.overrideWith(
        varnel::app::secureStorageProvider,
        [storage = secure_](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
          return storage;
        });
    test::runTask(app_.tabs->createTab());
  }
  ~TextScaleReachTest() override { container_.dispose(); }

  // When the factor is applied: before the screen is built (a stored text size at start), while it shows,
  // or while it is hidden behind another (the user changing it in Settings and coming back).
  enum class ScaledWhen { beforeBuilt, shown, hidden };

  // What a screen draws at a text size: every text with the sizes it is drawn at, the texts in sight,
  // and those the user cannot read whole.
  struct Drawn {
    QMap<QString, QList<int>> sizes;
    QSet<QString> inSight;
    QStringList unreadable;
  };

  Drawn drawnAt(const Screen& screen, double factor, ScaledWhen when) {
    QWidget root;
    root.resize(1000, 900);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    if (when == ScaledWhen::beforeBuilt) applyScale(&root, factor);
    screen.build(&root);
    root.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&root, test::kEventWaitMs));
    if (screen.act) screen.act(&root);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.ready(&root); }, test::kEventWaitMs)) << screen.name;
    if (when != ScaledWhen::beforeBuilt) {
      if (when == ScaledWhen::hidden) root.hide();
      applyScale(&root, factor);
      root.show();
      // What a new size rebuilds is replaced on later turns of the event loop.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(QTest::qWaitFor([&] { return screen.ready(&root); }, test::kEventWaitMs)) << screen.name;
    }
    QCoreApplication::processEvents();
    for (QWidget* window : root.findChildren<QWidget*>()) {
      if (window->isWindow()) window->close();
    }
    test::DrawnTexts texts(root.size());
    root.render(&texts);
    Drawn drawn{texts.sizes(), {}, test::unreadableTexts(&root, texts.texts)};
    for (const test::DrawnText& text : texts.texts) {
      if (!(text.box & text.clip).isEmpty()) drawn.inSight.insert(text.text);
    }
    // The next screen starts as the program does, at the factor 1.
    varnel::design::TextScale::apply(&root, 1.0);
    return drawn;
  }

  std::vector<Screen> screens() {
    return {
        {"the assistant's answer",
         [](QWidget* root) {
           auto* answer = new varnel::browser::AssistantAnswer({}, root);
           root->layout()->addWidget(answer);
           varnel::browser::AIMessage message;
           message.content = u"Compost feeds **tomatoes** slowly."_s;
           answer->setMessage(message, {});
         },
         hasVisible("assistant-action-chip"),
         {u"Compost feeds"_s, u"Summarize more"_s, u"Copy"_s}},
        {"the assistant's composer",
         [](QWidget* root) {
           auto* composer = new varnel::browser::AssistantComposer(root);
           root->layout()->addWidget(composer);
           composer->setText(u"Which compost is best?"_s);
         },
         hasVisible("assistant-composer"),
         {u"Which compost is best?"_s}},
        {"the home page without news",
         // Before any story is fetched and kept.
         [this](QWidget* root) {
           feedDown_ = true;
           root->layout()->addWidget(new varnel::browser::HomePage(container_, {}, false, root));
         },
         hasVisible("discover-message"),
         {u"Couldn’t load the news. Try again when you’re online."_s, u"Retry"_s}},
        {"the home page",
         [this](QWidget* root) {
           feedDown_ = false;
           root->layout()->addWidget(new varnel::browser::HomePage(container_, {}, false, root));
         },
         hasVisible("discover-age"),
         {u"Search the web…"_s, u"AI"_s, u"Play a song"_s, u"Story 0"_s}},
        {"the home search's suggestions",
         [](QWidget* root) {
           auto* panel = new varnel::browser::HomeSuggestionPanel(root);
           root->layout()->addWidget(panel);
           panel->setRows({{u"tea time"_s, u"tea time"_s, u"Bookmark"_s}});
           panel->refreshLook();
         },
         hasVisible("home-ask-olvek"),
         {u"tea time"_s, u"Bookmark"_s, u"Ask Olvek about this"_s}},
        {"the wallpaper picker",
         [this](QWidget* root) { varnel::browser::HomePage::showWallpaperPicker(container_, root); },
         // Once its sheet has slid all the way up.
         [](QWidget* root) {
           auto* picker = root->findChild<QWidget*>(u"wallpaper-picker"_s);
           return picker && picker->isVisible() &&
                  picker->mapTo(root, QPoint(0, picker->height())).y() <= root->height();
         },
         {u"Customize Wallpaper"_s, u"Paper"_s}},
        {"the developer tools' Sources",
         [](QWidget* root) {
           auto* panel = new varnel::devtools::SourcesPanel(
               [](QString) -> QCoro::Task<varnel::devtools::JsAnswer> {
                 co_return u"[\"https://a.example/\",\"https://a.example/app.js\","
                           "\"https://static.assets.a.example/checkout-page-bundle-with-a-long-name.min.js\"]"_s;
               },
               root);
           root->layout()->addWidget(panel);
           panel->fetchList();
         },
         [](QWidget* root) {
           auto* list = root->findChild<QListWidget*>();
           return list && list->count() == 3;
         },
         {u"app.js"_s, u"a.example"_s}},
        {"the workspace explorer",
         [](QWidget* root) {
           auto* explorer = new varnel::workspace::FileExplorer(
               std::make_shared<varnel::workspace::WorkspaceNotifier>([] { return nullptr; }), root);
           // As narrow as the explorer's column next to the editor.
           explorer->setFixedWidth(220);
           root->layout()->addWidget(explorer);
           varnel::workspace::WorkspaceState state;
           state.connection = varnel::WorkspaceConnection{};
           state.files = {{u"/src"_s, true},
                          {u"/main.cpp"_s, false},
                          {u"/checkout_page_controller_with_a_long_name.cpp"_s, false}};
           explorer->setState(state);
         },
         hasVisible("workspace-explorer"),
         {u"main.cpp"_s}},
        {"the add-extension sheet",
         [](QWidget* root) {
           auto* sheet = new varnel::extensions::AddExtensionSheet(
               [](varnel::ExtensionManifest) -> QCoro::Task<bool> { co_return true; }, root);
           root->layout()->addWidget(sheet);
         },
         hasVisible("add-extension-script"),
         {u"document.body.style.background = '#fafafa';"_s, u"Add an extension"_s}},
        {"the settings at Privacy and security",
         [this](QWidget* root) {
           root->layout()->addWidget(
               new varnel::pages::SettingsPage(container_, {}, [](varnel::browser::InternalPage) {}));
         },
         hasVisible("settings-section-title"),
         {u"Privacy and security"_s, u"Search engine"_s, u"Tabs and browsing"_s},
         [](QWidget* root) {
           QTest::keyClick(root->findChild<QWidget*>(u"settings-nav-privacy"_s), Qt::Key_Return);
         }},
        {"the help page",
         [this](QWidget* root) { root->layout()->addWidget(new varnel::pages::HelpPage(container_)); },
         hasVisible("help-build-info"),
         {u"Browser version"_s, u"Support"_s}},
        {"the developer tools' Performance",
         [](QWidget* root) {
           root->layout()->addWidget(new varnel::devtools::PerformancePanel(
               [](QString) -> QCoro::Task<varnel::devtools::JsAnswer> {
                 co_return uR"({"supported": true, "timing": {"dns": 0, "tcp": 1.7, "tls": -1, "ttfb": 2.3,
                                "download": 3.5, "dom": 444.6, "load": 763}})"_s;
               },
               root));
         },
         hasVisible("devtools-timing"),
         {u"Page load phases"_s, u"444.6 ms"_s, u"Content download"_s}},
        {"the developer tools' tabs in a narrow dock",
         [](QWidget* root) {
           auto* tabs = new varnel::devtools::DevToolsTabStrip([](int) {}, root);
           tabs->setFixedWidth(480);
           root->layout()->addWidget(tabs);
           auto* details = new varnel::devtools::ElementDetailsPane({}, root);
           details->setFixedWidth(360);
           root->layout()->addWidget(details);
         },
         hasVisible("devtools-properties"),
         {u"Elements"_s, u"Styles"_s}},
        {"the developer tools' Application",
         [](QWidget* root) {
           varnel::devtools::PanelServices services;
           services.evaluateJs = [](QString) -> QCoro::Task<varnel::devtools::JsAnswer> {
             co_return u"[]"_s;
           };
           root->layout()->addWidget(new varnel::devtools::ApplicationPanel(services, root));
         },
         hasVisible("devtools-storage-nav-3"),
         {u"Storage estimate"_s, u"Session Storage"_s}},
    };
  }

  // The screens, and those whose every text is not meant to follow the user's size: the assistant panel's
  // source tiles carry a site's letter as part of an icon; a dialog takes the look of the window it opens
  // over, here a window of its own laid into the screen.
  std::vector<Screen> fittingScreens() {
    std::vector<Screen> all = screens();
    for (const varnel::pages::SettingsCategory& category : varnel::pages::settingsCategories()) {
      all.push_back({"the settings at " + category.title.toStdString(),
                     [this](QWidget* root) {
                       root->layout()->addWidget(new varnel::pages::SettingsPage(
                           container_, {}, [](varnel::browser::InternalPage) {}));
                     },
                     [title = category.title](QWidget* root) {
                       auto* heading = root->findChild<QLabel*>(u"settings-section-title"_s);
                       return heading && heading->isVisible() && heading->text() == title;
                     },
                     {category.title},
                     [id = category.id](QWidget* root) {
                       QTest::keyClick(root->findChild<QWidget*>(u"settings-nav-"_s + id), Qt::Key_Return);
                     }});
    }
    all.push_back(
        {"the address bar's suggestions",
         [](QWidget* root) {
           auto* list = new varnel::browser::OmniboxSuggestionsOverlay([](const auto&) {},
                                                                       [](const QString&) {}, nullptr, root);
           root->layout()->addWidget(list);
           const QString title =
               u"Growing tomatoes on a balcony in a cold climate: soil, compost, watering, pruning, staking, "
               "feeding and the varieties that ripen early enough for a short summer"_s;
           list->setRows(
               {{varnel::services::OmniboxSuggestionKind::history, title,
                 u"garden.example/balcony-tomatoes-in-a-cold-climate-soil-compost-watering-pruning-"
                 "staking-feeding-and-early-varieties-for-short-summers"_s,
                 u"https://garden.example/tomatoes"_s}},
               varnel::services::OmniboxSuggestion{varnel::services::OmniboxSuggestionKind::askVarnel,
                                                   u"Ask Olvek about this"_s,
                                                   {},
                                                   u"tomatoes"_s},
               -1);
         },
         hasVisible("omnibox-ask-row"),
         {u"Ask Olvek about this"_s}});
    // A stored value without a space (a token, serialised data) wider than the panel.
    all.push_back({"the developer tools' Application with a long cookie",
                   [](QWidget* root) {
                     varnel::devtools::PanelServices services;
                     services.evaluateJs = [](QString script) -> QCoro::Task<varnel::devtools::JsAnswer> {
                       if (!script.contains(u"sessionStorage"_s)) co_return u"[]"_s;
                       co_return uR"({"local": [], "session": [], "cookies": [["session_token_for_the_checkout_page_of_the_shop",
                           "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0IjoxNTE2MjM5MDIyLCJleHAiOjE1MTYyNDkwMjIsInNjb3BlIjoiY2hlY2tvdXQifQ.SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c"]]})"_s;
                     };
                     root->layout()->addWidget(new varnel::devtools::ApplicationPanel(services, root));
                   },
                   hasVisible("devtools-storage-copy"),
                   {u"Cookies"_s},
                   [](QWidget* root) {
                     root->findChild<varnel::devtools::ApplicationPanel*>()->selectSection(
                         varnel::devtools::ApplicationPanel::kCookies);
                   }});
    all.push_back({"the form review",
                   [](QWidget* root) {
                     varnel::services::LocalFormField delivery{.id = u"f0"_s,
                                                               .key = u"delivery"_s,
                                                               .label = u"Delivery"_s,
                                                               .type = u"select-one"_s,
                                                               .formId = u"0"_s,
                                                               .actionOrigin = u"https://shop.example"_s};
                     delivery.options = {
                         {u"home"_s, u"Home"_s},
                         {u"station"_s,
                          u"The pickup point at the central station, by the side entrance of platform 4"_s}};
                     delivery.value = u"station"_s;
                     varnel::services::AutomationProfile profile;
                     profile.name = u"Home address in the country, for parcels that need a signature"_s;
                     root->layout()->addWidget(embedded(new varnel::browser::FormReviewDialog(
                         u"https://shop.example"_s, {delivery}, {}, {profile}, root)));
                   },
                   hasVisible("form-review-field-f0"),
                   {u"Fill this form"_s, u"Review details"_s}});
    all.push_back(
        {"the tab group choice",
         [](QWidget* root) {
           root->layout()->addWidget(embedded(new varnel::browser::AddToGroupDialog(
               {{u"g1"_s, u"Work"_s}, {u"g2"_s, u"Weekend trip to the lakes with the whole family"_s}},
               u"g2"_s, root)));
         },
         hasVisible("new-group-row"),
         {u"Add tab to group"_s, u"New group"_s, u"Work"_s}});
    all.push_back({"the new tab group",
                   [](QWidget* root) {
                     root->layout()->addWidget(embedded(new varnel::browser::NewTabGroupDialog(root)));
                   },
                   hasVisible("group-name"),
                   {u"New tab group"_s, u"Create"_s}});
    all.push_back({"the assistant panel",
                   [this](QWidget* root) {
                     varnel::browser::AssistantPanelCallbacks callbacks;
                     callbacks.readMessages = [] {
                       varnel::browser::AIMessage question;
                       question.role = varnel::browser::AIRole::user;
                       question.content = u"Compost for tomatoes?"_s;
                       question.timestamp = std::chrono::microseconds(1);
                       varnel::browser::AIMessage answer;
                       answer.content =
                           u"Worm castings suit them; see [the guide](https://garden.example/guide)."_s;
                       answer.sources =
                           QList<varnel::browser::AISource>{{u"Page 1"_s, u"https://site1.example/"_s, {}},
                                                            {u"Page 2"_s, u"https://site2.example/"_s, {}}};
                       answer.timestamp = std::chrono::microseconds(2);
                       return QList<varnel::browser::AIMessage>{question, answer};
                     };
                     varnel::browser::AssistantPanelInputs inputs;
                     inputs.width = 340;
                     inputs.conversationTabId = app_.tabs->state().tabs.first().tabId;
                     auto* panel = new varnel::browser::AIPanelV2(container_, callbacks, inputs, {}, root);
                     panel->setFixedWidth(inputs.width);
                     root->layout()->addWidget(panel);
                   },
                   hasVisible("answer-sources"),
                   {u"Compost for tomatoes?"_s, u"Sources"_s, u"Links"_s}});
    return all;
  }

  bool feedDown_ = false;
  test::FakeHttpServer server_;
  test::AppContainer app_;
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  foundation::ProviderContainer container_;
};

TEST_F(TextScaleReachTest, EveryTextOfEveryScreenIsDrawnAtTheUsersSize) {
  for (const Screen& screen : screens()) {
    for (const auto& [when, said] : {std::pair{ScaledWhen::beforeBuilt, ", scaled before it was built"},
                                     std::pair{ScaledWhen::shown, ", scaled while it shows"},
                                     std::pair{ScaledWhen::hidden, ", scaled while it was hidden"}}) {
      SCOPED_TRACE(std::string(screen.name) + said);
      const QMap<QString, QList<int>> plain = drawnAt(screen, 1.0, when).sizes;
      const QMap<QString, QList<int>> large = drawnAt(screen, 1.3, when).sizes;
      for (const QString& text : screen.drawn) {
        EXPECT_TRUE(plain.contains(text) && large.contains(text)) << "not drawn: " << text.toStdString();
      }
      for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
        const QList<int> scaled = large.value(it.key());
        for (qsizetype i = 0; i < std::min(it->size(), scaled.size()); ++i) {
          EXPECT_NEAR(scaled[i], it->at(i) * 1.3, 1.0)
              << '"' << it.key().toStdString() << "\" is drawn at " << it->at(i) << " px";
        }
      }
    }
  }
}

// At every text size Settings offers, a text shows whole in its box, or elided with its whole wording in
// the tooltip: a box of fixed width that cuts "Privacy and security" to "Privacy and securit" or the
// first digit off "42.9 ms" fails here, however the text is drawn.
TEST_F(TextScaleReachTest, EveryTextFitsItsBoxOrIsElidedWithItsWholeWordingInATooltip) {
  for (const Screen& screen : fittingScreens()) {
    for (const double factor : {1.0, 1.3, varnel::app::AppearanceSettings::kMaxTextScale}) {
      for (const auto& [when, said] : {std::pair{ScaledWhen::beforeBuilt, ", scaled before it was built"},
                                       std::pair{ScaledWhen::shown, ", scaled while it shows"}}) {
        SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(qRound(factor * 100)) + " %" + said);
        const Drawn drawn = drawnAt(screen, factor, when);
        for (const QString& text : screen.drawn) {
          EXPECT_TRUE(drawn.inSight.contains(text)) << "not in sight: " << text.toStdString();
        }
        EXPECT_TRUE(drawn.unreadable.isEmpty()) << drawn.unreadable.join(u'\n').toStdString();
      }
    }
  }
}

}  // namespace
