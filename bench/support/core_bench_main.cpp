#include "foundation/released_memory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

// Benchmarks of models run their coroutines and timers on a Qt event loop of their own.
int main(int argc, char** argv) {
  // The program sets its allocator up so before anything else; the code under test runs here as there.
  foundation::keepFreedMemoryForReuse();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
