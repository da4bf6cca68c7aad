/*
 * Keeps the count, the open question and the last answer by which judge() rules on each download.
 * After an input, a burst from one origin gets start, then ask, then ten times wait, then refuse,
 * until answered() closes the question.
 */
#include "plugins/webview/automatic_download_gate.h"

namespace plugins::webview {

void AutomaticDownloadGate::noteUserInput() {
  // Typing on the page while the question is open is no answer to it.
  if (answer_ == Answer::asking) return;
  inputUnused_ = true;
  automaticStarts_ = 0;
  answer_ = Answer::none;
}

void AutomaticDownloadGate::newDocument() {
  // The assignment resets every field, so the document number is carried across it.
  const std::uint64_t next = document_ + 1;
  *this = AutomaticDownloadGate();
  document_ = next;
}

AutomaticDownloadGate::Verdict AutomaticDownloadGate::judge(const QString& origin) {
  if (answer_ == Answer::asking) {
    if (origin != answeredOrigin_ || waiting_ >= kMostWaiting) return Verdict::refuse;
    ++waiting_;
    return Verdict::wait;
  }
  if (inputUnused_) {
    inputUnused_ = false;
    ++automaticStarts_;
    return Verdict::start;
  }
  if (answer_ != Answer::none && answeredOrigin_ == origin) {
    return answer_ == Answer::allowed ? Verdict::start : Verdict::refuse;
  }
  if (automaticStarts_ < kStartsWithoutAsking) {
    ++automaticStarts_;
    return Verdict::start;
  }
  answer_ = Answer::asking;
  // One origin's answer is kept at a time: a question for a second origin replaces the first one's
  // answer.
  answeredOrigin_ = origin;
  waiting_ = 0;
  return Verdict::ask;
}

// Mirrors the order of checks in judge(), so the two must change together.
bool AutomaticDownloadGate::startsNext(const QString& origin) const {
  if (answer_ == Answer::asking) return false;
  if (inputUnused_) return true;
  if (answer_ != Answer::none && answeredOrigin_ == origin) return answer_ == Answer::allowed;
  return automaticStarts_ < kStartsWithoutAsking;
}

void AutomaticDownloadGate::answered(const QString& origin, bool allowed) {
  if (answer_ != Answer::asking || origin != answeredOrigin_) return;
  answer_ = allowed ? Answer::allowed : Answer::refused;
}

}  // namespace plugins::webview
