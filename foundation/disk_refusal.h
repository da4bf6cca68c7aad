#pragma once

#include <optional>

namespace foundation {

// A write the system refused for the disk as a whole, which no access given to a folder or file mends.
// Every notice of it uses the same words.
enum class DiskFault { full, readOnly };

// The fault for a system error number: no room or no quota left, or a disk mounted read-only; nothing
// when the disk is not what is at fault.
std::optional<DiskFault> diskFault(int error);

struct DiskFaultWords {
  // After "cannot be": "created" for want of room, "written" on a read-only disk.
  const char* cannotBe;
  // What is wrong: "its disk is full".
  const char* what;
  // What the user can do: "Free some space on that disk".
  const char* remedy;
};

DiskFaultWords diskFaultWords(DiskFault fault);

}  // namespace foundation
