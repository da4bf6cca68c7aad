#include "foundation/public_suffixes.h"

#include <QByteArray>
#include <QUrl>

#include <libpsl.h>

#include <cstddef>
#include <cstdio>
#include <memory>

namespace foundation {

namespace embedded {
extern const unsigned char kPublicSuffixList[];
extern const std::size_t kPublicSuffixListSize;
}  // namespace embedded

namespace {

using SuffixList = std::unique_ptr<psl_ctx_t, decltype(&psl_free)>;

SuffixList readEmbeddedList() {
  // Opened for reading only: the bytes are never written through the stream.
  std::unique_ptr<FILE, decltype(&std::fclose)> stream(
      fmemopen(const_cast<unsigned char*>(embedded::kPublicSuffixList), embedded::kPublicSuffixListSize, "r"),
      &std::fclose);
  return SuffixList(stream ? psl_load_fp(stream.get()) : nullptr, &psl_free);
}

const psl_ctx_t* publicSuffixes() {
  static const SuffixList list = readEmbeddedList();
  // Only a failed allocation leaves the list unread; libpsl's older copy is then better than none.
  return list ? list.get() : psl_builtin();
}

}  // namespace

bool isPublicSuffix(const QString& name) {
  const QByteArray ascii = QUrl::toAce(name).toLower();
  if (ascii.isEmpty()) return false;
  const psl_ctx_t* suffixes = publicSuffixes();
  // Without the list's implicit "*" rule every unknown top-level name would count.
  return suffixes != nullptr &&
         psl_is_public_suffix2(suffixes, ascii.constData(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

bool isRegistrableName(const QString& name) {
  QString bare = name;
  if (bare.endsWith(u'.')) bare.chop(1);
  const QByteArray ascii = QUrl::toAce(bare).toLower();
  const psl_ctx_t* suffixes = publicSuffixes();
  return !ascii.isEmpty() && suffixes != nullptr &&
         psl_is_public_suffix2(suffixes, ascii.constData(), PSL_TYPE_ANY) == 0;
}

}  // namespace foundation
