#pragma once

#include <QString>

#include <cstdint>

namespace plugins::webview {

// Decides on the downloads a page starts in one view. A page gets one start, then the user is asked
// before the next. A real input of the user's in the view lets the next download start whatever was
// answered before, and gives the page its one again, that download it: a click that starts a burst of
// downloads asks before the second file, as a page downloading on its own does. What the user answers
// holds for the page's origin until the next input: after "allow" its downloads start, after anything
// else they are refused without asking again. While a question is open, the asking page's further
// downloads (a few) wait for its answer, and any other page's are refused; an input meanwhile counts for
// nothing. All of this belongs to one document: the page's next document (not a step within it, as a pushed
// address or a #hash) starts afresh, and an answer to the last one's question decides only for the
// downloads that waited for it.
class AutomaticDownloadGate {
 public:
  static constexpr int kStartsWithoutAsking = 1;
  static constexpr int kMostWaiting = 10;

  // `wait`: held for the open question's answer, as the download that asked it.
  enum class Verdict { start, ask, wait, refuse };

  void noteUserInput();
  void newDocument();
  // Which document of the page's the gate counts for; an answer belongs to the one it was asked in.
  std::uint64_t document() const { return document_; }
  Verdict judge(const QString& origin);
  // Whether judge would start the origin's next download, judging nothing.
  bool startsNext(const QString& origin) const;
  void answered(const QString& origin, bool allowed);

 private:
  enum class Answer { none, asking, allowed, refused };

  bool inputUnused_ = false;
  int automaticStarts_ = 0;
  int waiting_ = 0;
  Answer answer_ = Answer::none;
  QString answeredOrigin_;
  std::uint64_t document_ = 0;
};

}  // namespace plugins::webview
