#pragma once

#include <QString>

namespace varnel {

// An id made of the decimal milliseconds since the epoch, as bookmarks, history entries and profiles
// use. Two calls within the same millisecond (or after the clock stepped back) would otherwise give
// the same id, and deleting one entry by id would delete the other too: each id is the larger of the
// current milliseconds and the previous id plus one, so ids never repeat within the process.
QString newMillisId();

}  // namespace varnel
