#include "system_names.h"

#include <QByteArray>
#include <QHash>

#include <dlfcn.h>
#include <netdb.h>

#include <mutex>

namespace {

std::mutex guard;
QHash<QByteArray, QByteArray> answers;

using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

Lookup systemLookup() {
  static const auto lookup = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return lookup;
}

}  // namespace

// Defined in the test program, this takes the place of the C library's for every library in the
// process (Qt's QHostInfo among them). An answer set by the test is looked up as the numeric address it
// is, so the C library builds the reply and freeaddrinfo releases it as usual.
extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints, addrinfo** result) {
  QByteArray address;
  if (name != nullptr) {
    const std::lock_guard<std::mutex> lock(guard);
    address = answers.value(QByteArray(name).toLower());
  }
  if (address.isEmpty()) return systemLookup()(name, service, hints, result);
  addrinfo numeric = hints != nullptr ? *hints : addrinfo{};
  numeric.ai_flags |= AI_NUMERICHOST;
  numeric.ai_flags &= ~AI_ADDRCONFIG;
  return systemLookup()(address.constData(), service, &numeric, result);
}

namespace test {

SystemNames::SystemNames() = default;

SystemNames::~SystemNames() {
  const std::lock_guard<std::mutex> lock(guard);
  answers.clear();
}

void SystemNames::answer(const QString& name, const QString& address) {
  const std::lock_guard<std::mutex> lock(guard);
  answers.insert(name.toLower().toUtf8(), address.toUtf8());
}

}  // namespace test
