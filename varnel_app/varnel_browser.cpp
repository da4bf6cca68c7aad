#include "varnel_app/varnel_browser.h"

#include "varnel/browser/widgets/tab_web_view.h"
#include "varnel/browser/widgets/window_caption_bar.h"
#include "varnel_app/browser_links_client.h"

#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace varnel::app {

VarnelBrowser::VarnelBrowser(engine::EngineContext* context, std::optional<QString> launchUrl,
                             WindowFrameController& frame, QWidget* parent)
    : QWidget(parent), context_(context), launchUrl_(std::move(launchUrl)), tabs_(new QTabWidget(this)) {
  setObjectName(QStringLiteral("varnel-browser"));
  tabs_->setObjectName(QStringLiteral("browser-tabs"));
  tabs_->setTabsClosable(true);
  tabs_->setDocumentMode(true);
  connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
    QWidget* page = tabs_->widget(index);
    tabs_->removeTab(index);
    delete page;
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (frame.available()) {
    column->addWidget(new browser::WindowCaptionBar(&frame, WindowHeader::browser, this));
  }
  column->addWidget(tabs_, 1);

  // The handler is in place before the host can hear "ready", so a link never finds nobody to take it.
  links_ = std::make_unique<BrowserLinksClient>(context_->messenger(),
                                                [this](const QString& url) { openInTab(url); });
  context_->firstFrame().onFirstFrame([self = QPointer<VarnelBrowser>(this)] {
    if (self) {
      self->becomeReady();
    }
  });
}

VarnelBrowser::~VarnelBrowser() = default;

void VarnelBrowser::becomeReady() {
  // Nothing is restored yet: the launch address opens first, then the links that waited behind it.
  if (launchUrl_) {
    openInTab(*launchUrl_);
  }
  links_->markReady();
}

void VarnelBrowser::openInTab(const QString& url) {
  // The title callback needs the view it belongs to, which exists only after the configuration.
  const auto page = std::make_shared<QPointer<browser::TabWebView>>();
  browser::TabWebViewConfig config;
  config.initialUrl = url;
  config.onTitleChanged = [tabs = QPointer<QTabWidget>(tabs_), page](const QString& title) {
    const int at = tabs && *page ? tabs->indexOf(*page) : -1;
    if (at >= 0) {
      tabs->setTabText(at, title);
    }
  };
  auto* view = new browser::TabWebView(config, context_->messenger(), context_->views());
  *page = view;
  const int index = tabs_->addTab(view, url);
  tabs_->setTabToolTip(index, url);
  tabs_->setCurrentWidget(view);
}

}  // namespace varnel::app
