#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace bench {

// What a benchmark promises for one figure: a ceiling for times, a floor for rates such as MB/s.
struct Goal {
  double limit = 0;
  const char* unit = "ms";
  bool atLeast = false;
};

inline bool missesGoal(double figure, const Goal& goal) {
  return goal.atLeast ? figure < goal.limit : figure > goal.limit;
}

// The words printed beside a figure, so a miss is read on the row itself and not left to the reader to
// compare with a comment at the top of the file.
inline std::string goalNote(double figure, const Goal& goal) {
  char text[96];
  std::snprintf(text, sizeof text, "goal %s %g %s: %s", goal.atLeast ? ">=" : "<=", goal.limit, goal.unit,
                missesGoal(figure, goal) ? "missed" : "met");
  return text;
}

struct GoalFigure {
  std::string name;
  double figure = 0;
  Goal goal;
};

// Puts each figure beside its goal among the benchmark's counters and says in the row's label whether it
// met or missed the goal. `timed`, when given, opens the label: what the figure covers where it is less
// than the user's whole path, so no one reads it as more.
inline void reportGoals(benchmark::State& state, std::initializer_list<GoalFigure> figures,
                        const std::string& timed = {}) {
  std::string label = timed.empty() ? std::string() : "times " + timed;
  for (const auto& entry : figures) {
    state.counters[entry.name] = entry.figure;
    state.counters[entry.name + "_goal"] = entry.goal.limit;
    if (!label.empty()) label += "; ";
    label += entry.name + " " + goalNote(entry.figure, entry.goal);
  }
  state.SetLabel(label);
}

inline void reportGoal(benchmark::State& state, const std::string& name, double figure, const Goal& goal,
                       const std::string& timed = {}) {
  reportGoals(state, {{name, figure, goal}}, timed);
}

// Runs the benchmark's loop over `step` and reports the mean time of one step, in milliseconds, beside a
// goal in milliseconds.
template <typename Step>
void runAgainstGoal(benchmark::State& state, const Goal& goal, Step step) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) step();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  const double steps = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1;
  reportGoal(state, "mean_ms", took.count() / steps, goal);
}

}  // namespace bench
