#pragma once

#include <QString>

#include <cstddef>

namespace test {

// A disk that fills up, for a test of what happens when one does: the test runs again in a child
// process with a user and mount namespace of its own, where a folder is a file system of a few
// kilobytes. Nothing of it is seen outside that process, and it needs no privilege where the system
// lets users make such namespaces.
//
//   VARNEL_ON_SMALL_DISK(64 * 1024);
//   ... the test body, on test::SmallDisk::folder()
class SmallDisk {
 public:
  enum class Run {
    here,         // this is the child: the test goes on, on the small disk
    passed,       // the test passed in the child
    failed,       // it failed there (its output was passed on)
    unavailable,  // the system makes no such namespace for this user
  };

  // Runs the current test in a child on a small disk of `bytes`, or says that this is that child.
  static Run run(std::size_t bytes);
  // The small disk's folder, in the child.
  static QString folder();
  // Fills the small disk to the last byte with a file of its own, which the test removes to free it.
  static QString fill();
};

}  // namespace test

// Goes on with the test in the child on a small disk of `bytes`; in the parent it ends the test with the
// child's outcome, or skips it where the system makes no such disk.
#define VARNEL_ON_SMALL_DISK(bytes)                                                     \
  switch (test::SmallDisk::run(bytes)) {                                                \
    case test::SmallDisk::Run::unavailable:                                             \
      GTEST_SKIP() << "this system makes no user and mount namespace for a small disk"; \
    case test::SmallDisk::Run::failed:                                                  \
      FAIL() << "failed on the small disk; its output is above";                        \
    case test::SmallDisk::Run::passed:                                                  \
      return;                                                                           \
    case test::SmallDisk::Run::here:                                                    \
      break;                                                                            \
  }
