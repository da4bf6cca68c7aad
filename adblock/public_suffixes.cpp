#include "public_suffixes.h"

#include <cstdio>
#include <memory>

#include "bundle.h"

namespace adblock::engine {

namespace {

using SuffixList = std::unique_ptr<psl_ctx_t, decltype(&psl_free)>;

SuffixList readEmbeddedList() {
  std::string_view text = embeddedBundle().publicSuffixes;
  // Opened for reading only: the text is never written through the stream.
  std::unique_ptr<FILE, decltype(&std::fclose)> stream(
      fmemopen(const_cast<char*>(text.data()), text.size(), "r"), &std::fclose);
  return SuffixList(stream ? psl_load_fp(stream.get()) : nullptr, &psl_free);
}

}  // namespace

const psl_ctx_t* publicSuffixes() {
  static const SuffixList list = readEmbeddedList();
  // Only a failed allocation leaves the list unread; libpsl's older copy is then better than none.
  return list ? list.get() : psl_builtin();
}

}  // namespace adblock::engine
