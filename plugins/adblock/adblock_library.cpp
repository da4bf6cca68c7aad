/*
 * Loads the ad-block library at run time and wraps its C functions in calls that take and return
 * Qt types. load() opens the file and resolves the whole set of functions, so an object it hands
 * out has no null function pointer and the other methods call through them unchecked. initialize()
 * moves the shared atomic state from building to ready or failed, and matches() and
 * cosmeticScript() read that state before they touch the engine.
 */
#include "plugins/adblock/adblock_library.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace plugins::adblock {

namespace {

template <typename Function>
bool resolveInto(QLibrary& file, const char* name, Function& into) {
  // The cast checks nothing: the type comes from the library's header, so header and binary must
  // agree.
  into = reinterpret_cast<Function>(file.resolve(name));
  if (!into) {
    qWarning() << "The ad-block library lacks" << name;
  }
  return into != nullptr;
}

}  // namespace

QString AdblockLibrary::defaultPath() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("adblock/libvarnel_adblock_windows.so"));
}

std::shared_ptr<AdblockLibrary> AdblockLibrary::load(const QString& path) {
  std::shared_ptr<AdblockLibrary> library(new AdblockLibrary(path));
  if (!library->file_.load()) {
    qWarning().noquote() << "Ad blocking is unavailable:" << library->file_.errorString();
    return nullptr;
  }
  return library->resolve() ? library : nullptr;
}

AdblockLibrary::AdblockLibrary(const QString& path) : file_(path) {}

bool AdblockLibrary::resolve() {
  // Every lookup runs, so the log names every missing function at once.
  bool complete = resolveInto(file_, "varnel_adblock_initialize", initialize_);
  // The lookup stands left of && because && skips its right side once the left is false: with
  // complete first, one missing name would end the lookups.
  complete = resolveInto(file_, "varnel_adblock_configure", configure_) && complete;
  complete = resolveInto(file_, "varnel_adblock_matches", matches_) && complete;
  complete = resolveInto(file_, "varnel_adblock_cosmetic_script", cosmeticScript_) && complete;
  complete = resolveInto(file_, "varnel_adblock_free", free_) && complete;
  complete = resolveInto(file_, "varnel_adblock_license_notice", licenseNotice_) && complete;
  complete = resolveInto(file_, "varnel_adblock_bundle_version", bundleVersion_) && complete;
  complete = resolveInto(file_, "varnel_adblock_bundle_date", bundleDate_) && complete;
  return complete;
}

bool AdblockLibrary::initialize() {
  const bool built = initialize_();
  // The release store pairs with the acquire load in engineReady(): a thread that sees ready also
  // sees what the build wrote.
  state_.store(built ? State::ready : State::failed, std::memory_order_release);
  return built;
}

bool AdblockLibrary::configure(bool enabled, const QByteArray& allowedHostsJson) const {
  return configure_(enabled, allowedHostsJson.constData());
}

bool AdblockLibrary::matches(const QByteArray& url, const QByteArray& sourceUrl, const QByteArray& pageUrl,
                             const char* requestType, const QByteArray& method) const {
  if (!engineReady()) {
    return false;
  }
  return matches_(url.constData(), sourceUrl.constData(), pageUrl.constData(), requestType,
                  method.constData(), false);
}

std::optional<QByteArray> AdblockLibrary::cosmeticScript(const QByteArray& pageUrl,
                                                         const QByteArray& domJson) const {
  if (!engineReady()) {
    return std::nullopt;
  }
  return take(cosmeticScript_(pageUrl.constData(), domJson.constData(), false));
}

QString AdblockLibrary::licenseNotice() const {
  return QString::fromUtf8(take(licenseNotice_()).value_or(QByteArray()));
}

qint64 AdblockLibrary::bundleVersion() const { return bundleVersion_(); }

QString AdblockLibrary::bundleDate() const {
  return QString::fromUtf8(take(bundleDate_()).value_or(QByteArray()));
}

std::optional<QByteArray> AdblockLibrary::take(char* text) const {
  if (!text) {
    return std::nullopt;
  }
  // The text is copied up to its terminating zero before the library's own function frees the
  // original. An empty string gives an empty value, not nullopt.
  QByteArray copy(text);
  free_(text);
  return copy;
}

}  // namespace plugins::adblock
