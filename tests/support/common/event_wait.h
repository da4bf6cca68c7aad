#pragma once

namespace test {

// How long a test waits for something it expects to happen. Long, so that only a hang fails on a busy
// machine: a wait ends as soon as the event is seen, so a passing test never pays for it.
inline constexpr int kEventWaitMs = 60000;

// How long a check that something did not happen lets the event loop run first. Such a check cannot
// wait for an event; a slow machine can only make it pass more often, never fail a sound build.
inline constexpr int kQuietWaitMs = 500;

}  // namespace test
