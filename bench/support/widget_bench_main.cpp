#include "foundation/released_memory.h"

#include <benchmark/benchmark.h>

#include <QApplication>

// Benchmarks of widgets draw offscreen, so they run the same on a desktop and on a machine without one.
int main(int argc, char** argv) {
  // The program sets its allocator up so before anything else; the code under test runs here as there.
  foundation::keepFreedMemoryForReuse();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
