#pragma once

namespace foundation {

// Whether a character outside ASCII reads as a delimiter of an address: "/", "\", "?", "#", "@", ":", ".",
// "%", or "&" and "=" of a query. It does when its compatibility form (NFKC: "／", "？", "＠"), its form in a
// host name as the URL Standard maps one ("。", "｡") or the confusable skeleton of it or of its
// compatibility form, as ICU's spoof checker gives it from Unicode's confusables data ("ノ", "丿", "Ɂ", "∕",
// the half-width "ﾉ"), holds one of them. Shown in an address, such a character makes the reader see
// segments, a query or a host that are not there.
bool readsAsAddressDelimiter(char32_t character);

}  // namespace foundation
