/*
 * Connects the method channel, the ad-block library and the web pages. The constructor installs
 * the call handler, starts the engine build on a worker thread and attaches a request filter and a
 * cosmetic injector to existing and later pages. configure() hands new settings to the library
 * first, then writes them into the one settings object the injectors share and runs the injectors
 * again. The destructor takes things down in order: handler, page attachments, worker thread.
 */
#include "plugins/adblock/adblock_plugin.h"

#include "plugins/webview/web_page_hooks.h"

#include <QDebug>

#include <nlohmann/json.hpp>

namespace plugins::adblock {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

const QString kListsNotice = QStringLiteral(
    "EasyList and EasyPrivacy, by the EasyList authors (https://easylist.to/), are embedded unmodified in "
    "the ad-block library. They are distributed under Creative Commons Attribution-ShareAlike 3.0 "
    "Unported or later: https://creativecommons.org/licenses/by-sa/3.0/");

EncodableValue key(const char* text) { return EncodableValue(text); }

}  // namespace

AdblockPlugin::AdblockPlugin(engine::Messenger* hostMessenger, std::shared_ptr<AdblockLibrary> library)
    : channel_(kChannel, hostMessenger), library_(std::move(library)) {
  channel_.setMethodCallHandler(
      [this](const engine::MethodCall& call, engine::MethodResult result) { handleCall(call, result); });
  if (library_) {
    // The worker holds its own reference to the library and does not capture the plugin.
    builder_ = QThread::create([library = library_] {
      if (!library->initialize()) {
        qWarning() << "The ad-block filter engine could not be built; requests are not filtered.";
      }
    });
    // Pages that loaded during the build get their hiding rules now.
    connect(builder_, &QThread::finished, this, &AdblockPlugin::rerunCosmetics);
    // Started after the connect, so even a build that ends at once is noticed. The signal comes
    // from the worker, so the slot is queued to the plugin's own thread.
    builder_->start(QThread::LowPriority);
  }
  auto& hooks = webview::WebPageHooks::instance();
  for (QWebEnginePage* page : hooks.pages()) {
    attach(page);
  }
  connect(&hooks, &webview::WebPageHooks::pageCreated, this, &AdblockPlugin::attach);
}

AdblockPlugin::~AdblockPlugin() {
  // The handler captures this, so it is replaced by an empty one before anything else goes.
  channel_.setMethodCallHandler({});
  for (const Attached& attached : std::as_const(attached_)) {
    if (attached.page) {
      attached.page->setUrlRequestInterceptor(nullptr);
    }
    // Filter and injector are children of the page. If the page is gone, so are they, and deleting
    // the null pointers does nothing; if it lives on, they must go here, the filter after the page
    // has let go of it.
    delete attached.filter.data();
    delete attached.cosmetics.data();
  }
  if (builder_) {
    // The build cannot be interrupted; it is short.
    builder_->wait();
    // A QThread must not be destroyed while it runs, hence the wait before this.
    delete builder_;
  }
}

bool AdblockPlugin::engineSettled() const { return !builder_ || builder_->isFinished(); }

void AdblockPlugin::attach(QWebEnginePage* page) {
  if (!library_) {
    return;
  }
  auto* filter = new RequestFilter(library_, page);
  // urlChanged reports later changes only, so the present address is set by hand before the filter
  // is installed.
  filter->setPageUrl(page->url());
  connect(page, &QWebEnginePage::urlChanged, filter, &RequestFilter::setPageUrl);
  page->setUrlRequestInterceptor(filter);
  auto* cosmetics = new CosmeticInjector(library_, settings_, page);
  // Entries of destroyed pages are dropped here, so the list does not grow with every page ever
  // opened.
  attached_.removeIf([](const Attached& attached) { return !attached.page; });
  attached_.append(Attached{page, filter, cosmetics});
}

void AdblockPlugin::rerunCosmetics() {
  for (const Attached& attached : std::as_const(attached_)) {
    if (attached.cosmetics) {
      attached.cosmetics->run();
    }
  }
}

void AdblockPlugin::handleCall(const engine::MethodCall& call, const engine::MethodResult& result) {
  if (call.method == u"configure") {
    configure(call.arguments, result);
  } else if (call.method == u"status") {
    result.success(status());
  } else if (call.method == u"shouldBlockNavigation") {
    result.success(shouldBlockNavigation(call.arguments));
  } else if (call.method == u"licenseNotices") {
    result.success(licenseNotices());
  } else {
    result.notImplemented();
  }
}

// Nothing is stored until the whole list has been read: for the hosts "news.example" and 5, the
// second entry ends the call with bad_arguments and the old settings stay.
void AdblockPlugin::configure(const EncodableValue& arguments, const engine::MethodResult& result) {
  const EncodableValue* enabled = arguments.lookup(QStringLiteral("enabled"));
  const EncodableValue* hosts = arguments.lookup(QStringLiteral("allowedHosts"));
  const engine::EncodableList* hostList = hosts ? hosts->asList() : nullptr;
  if (!enabled || !enabled->isBool() || !hostList) {
    result.error(QStringLiteral("bad_arguments"),
                 QStringLiteral("configure needs enabled and allowedHosts."));
    return;
  }
  FilterSettings next{*enabled->toBool(), {}};
  nlohmann::json json = nlohmann::json::array();
  for (const EncodableValue& host : *hostList) {
    const QString* text = host.asString();
    if (!text) {
      result.error(QStringLiteral("bad_arguments"), QStringLiteral("Allowed hosts must be texts."));
      return;
    }
    json.push_back(text->toStdString());
    // The library gets the text as given, the local set its normalized form: "News.Example." is
    // kept as "news.example", which is what appliesTo() looks up.
    next.allowedHosts.insert(FilterSettings::normalizedHost(*text));
  }
  // Without a library this check is skipped, so the settings are kept and the call succeeds.
  if (library_ && !library_->configure(next.enabled, QByteArray::fromStdString(json.dump()))) {
    result.error(QStringLiteral("configure_failed"), QStringLiteral("The ad-block settings were refused."));
    return;
  }
  *settings_ = std::move(next);
  rerunCosmetics();
  result.success();
}

EncodableValue AdblockPlugin::status() const {
  if (!library_) {
    return EncodableMap{{key("available"), false}, {key("updatesConfigured"), false}};
  }
  // An engine that is still being built counts as available; a failed build does not.
  EncodableMap status{{key("available"), !library_->engineFailed()},
                      {key("updatesConfigured"), false},
                      {key("state"), key("bundled")}};
  if (const qint64 version = library_->bundleVersion(); version > 0) {
    status.insert(key("version"), EncodableValue(version));
  }
  if (const QString date = library_->bundleDate(); !date.isEmpty()) {
    status.insert(key("updatedAt"), date);
  }
  return status;
}

bool AdblockPlugin::shouldBlockNavigation(const EncodableValue& arguments) const {
  const EncodableValue* url = arguments.lookup(QStringLiteral("url"));
  const EncodableValue* pageUrl = arguments.lookup(QStringLiteral("pageUrl"));
  if (!library_ || !url || !url->asString()) {
    return false;
  }
  const QByteArray target = url->asString()->toUtf8();
  // Without the opening page the target stands for itself in the page check.
  const QByteArray opener = pageUrl && pageUrl->asString() ? pageUrl->asString()->toUtf8() : target;
  // The opener serves as both source and page. Until the engine is ready matches() answers false,
  // so a popup is not blocked.
  return library_->matches(target, opener, opener, "popup", "GET");
}

EncodableValue AdblockPlugin::licenseNotices() const {
  EncodableMap notices{{EncodableValue(kListsNoticeKey), kListsNotice}};
  if (library_) {
    notices.insert(EncodableValue(kEngineNoticeKey), library_->licenseNotice());
  }
  return notices;
}

std::unique_ptr<AdblockPlugin> registerWith(engine::Engine& engine) {
  return std::make_unique<AdblockPlugin>(engine.hostMessenger(),
                                         AdblockLibrary::load(AdblockLibrary::defaultPath()));
}

}  // namespace plugins::adblock
