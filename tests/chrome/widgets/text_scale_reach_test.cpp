#include "app_container.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "foundation/provider_container.h"
#include "print_qstring.h"
#include "run_task.h"
#include "varnel/browser/home/home_page.h"
#include "varnel/browser/home/home_suggestion_panel.h"
#include "varnel/browser/widgets/assistant/assistant_answer.h"
#include "varnel/browser/widgets/assistant/assistant_composer.h"
#include "varnel/devtools/sources_panel.h"
#include "varnel/extensions/add_extension_sheet.h"
#include "varnel/services/news_feed_providers.h"
#include "varnel/workspace/file_explorer.h"
#include "varnel/workspace/workspace_notifier.h"
#include "varnel_design/appearance_text_scaler.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QLabel>
#include <QListWidget>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTest>
#include <QTextItem>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace Qt::StringLiterals;

// A paint device that draws nothing and keeps the size of every text drawn on it: a widget rendered
// onto it tells the size each of its texts is drawn at, whether a label, a field, a painted tile or a
// rich-text document draws it.
class DrawnTexts : public QPaintDevice {
 public:
  explicit DrawnTexts(QSize size) : size_(size), engine_(this) {}
  ~DrawnTexts() override = default;

  QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine_); }

  // Text to the pixel sizes it was drawn at, in drawing order.
  QMap<QString, QList<int>> sizes;

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        return size_.width() * 254 / 960;
      case PdmHeightMM:
        return size_.height() * 254 / 960;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return INT_MAX;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(DrawnTexts* texts) : QPaintEngine(AllFeatures), texts_(texts) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override {
      const QString text = item.text().trimmed();
      if (text.isEmpty()) return;
      const QFont font = item.font();
      const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96 / 72);
      texts_->sizes[text].append(pixels);
    }
    Type type() const override { return User; }

   private:
    DrawnTexts* texts_;
  };

  QSize size_;
  Engine engine_;
};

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
  const char* name;
  std::function<void(QWidget* root)> build;
  std::function<bool(QWidget* root)> ready;
  // Texts that must be drawn, so the case cannot pass by drawing nothing.
  QStringList drawn;
};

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
    test::runTask(app_.tabs->createTab());
  }
  ~TextScaleReachTest() override { container_.dispose(); }

  // When the factor is applied: before the screen is built (a stored text size at start), while it shows,
  // or while it is hidden behind another (the user changing it in Settings and coming back).
  enum class ScaledWhen { beforeBuilt, shown, hidden };

  // Every text of the screen with the sizes it is drawn at.
  QMap<QString, QList<int>> drawnAt(const Screen& screen, double factor, ScaledWhen when) {
    QWidget root;
    root.resize(1000, 900);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    if (when == ScaledWhen::beforeBuilt) applyScale(&root, factor);
    screen.build(&root);
    root.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&root, test::kEventWaitMs));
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
    DrawnTexts texts(root.size());
    root.render(&texts);
    // The next screen starts as the program does, at the factor 1.
    varnel::design::TextScale::apply(&root, 1.0);
    return texts.sizes;
  }

  bool feedDown_ = false;
  test::FakeHttpServer server_;
  test::AppContainer app_;
  foundation::ProviderContainer container_;
};

TEST_F(TextScaleReachTest, EveryTextOfEveryScreenIsDrawnAtTheUsersSize) {
  const auto hasVisible = [](const char* name) {
    return [name = QString::fromLatin1(name)](QWidget* root) {
      const QList<QWidget*> found = root->findChildren<QWidget*>(name);
      return std::any_of(found.begin(), found.end(), [](QWidget* w) { return w->isVisible(); });
    };
  };
  const Screen screens[] = {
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
               co_return u"[\"https://a.example/\",\"https://a.example/app.js\"]"_s;
             },
             root);
         root->layout()->addWidget(panel);
         panel->fetchList();
       },
       [](QWidget* root) {
         auto* list = root->findChild<QListWidget*>();
         return list && list->count() == 2;
       },
       {u"app.js"_s, u"a.example"_s}},
      {"the workspace explorer",
       [](QWidget* root) {
         auto* explorer = new varnel::workspace::FileExplorer(
             std::make_shared<varnel::workspace::WorkspaceNotifier>([] { return nullptr; }), root);
         root->layout()->addWidget(explorer);
         varnel::workspace::WorkspaceState state;
         state.connection = varnel::WorkspaceConnection{};
         state.files = {{u"/src"_s, true}, {u"/main.cpp"_s, false}};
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
  };
  for (const Screen& screen : screens) {
    for (const auto& [when, said] : {std::pair{ScaledWhen::beforeBuilt, ", scaled before it was built"},
                                     std::pair{ScaledWhen::shown, ", scaled while it shows"},
                                     std::pair{ScaledWhen::hidden, ", scaled while it was hidden"}}) {
      SCOPED_TRACE(std::string(screen.name) + said);
      const QMap<QString, QList<int>> plain = drawnAt(screen, 1.0, when);
      const QMap<QString, QList<int>> large = drawnAt(screen, 1.3, when);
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

}  // namespace
