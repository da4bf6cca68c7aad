/*
 * Sorts system error numbers into disk-wide faults and supplies the sentence fragments for each.
 */
#include "foundation/disk_refusal.h"

#include <cerrno>

namespace foundation {

std::optional<DiskFault> diskFault(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return DiskFault::full;
    case EROFS:
      return DiskFault::readOnly;
    default:
      return std::nullopt;
  }
}

DiskFaultWords diskFaultWords(DiskFault fault) {
  switch (fault) {
    case DiskFault::full:
      // Leaves the switch for the return below, which also gives the function a result on every
      // path.
      break;
    case DiskFault::readOnly:
      return {"written", "its disk is read-only", "Make that disk writable"};
  }
  return {"created", "its disk is full", "Free some space on that disk"};
}

}  // namespace foundation
