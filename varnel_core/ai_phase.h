#pragma once

namespace varnel {

// The phase of a tab's assistant answer. The panel relies on the order of the first five and treats
// synthesizing and answering alike, and done and failed alike.
enum class AiPhase {
  idle,
  thinking,
  readingPage,
  searching,
  readingSources,
  synthesizing,
  answering,
  done,
  failed
};

// True while an answer is being produced.
constexpr bool isBusyAiPhase(AiPhase phase) {
  return phase != AiPhase::idle && phase != AiPhase::done && phase != AiPhase::failed;
}

}  // namespace varnel
