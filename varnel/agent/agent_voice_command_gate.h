#pragma once

namespace varnel::agent {

// Outdates voice commands in flight: the assistant panel cancels it when it clears its draft or closes.
// Voice input is not offered on the desktop, so nothing reads it yet.
class AgentVoiceCommandGate {
 public:
  void cancel() { ++generation_; }
  int generation() const { return generation_; }
  int activeCommand() const { return activeCommand_; }

 private:
  int generation_ = 0;
  int activeCommand_ = -1;
};

}  // namespace varnel::agent
