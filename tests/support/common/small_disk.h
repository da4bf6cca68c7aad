#pragma once

#include <QString>

#include <cstddef>

namespace test {

// A disk that fills up, for a test of what happens when one does: the test runs again in a child
// process with a user and mount namespace of its own, where a folder is a file system of a few
// kilobytes. Nothing of it is seen outside that process, and it needs no privilege where the system
// lets users make such namespaces.
//
//   switch (test::SmallDisk::run(64 * 1024)) { ... case test::SmallDisk::Run::here: break; }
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
