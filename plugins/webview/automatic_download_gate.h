#pragma once

#include <QString>

namespace plugins::webview {

// Decides on the downloads a page starts in one view. A real input of the user's in the view lets
// the next download start; a page downloading on its own gets a few starts, then the user is asked
// before the next. What the user answers holds for the page's origin until the next input: after
// "allow" its downloads start, after anything else they are refused without asking again, and while a
// question is open further ones are refused.
class AutomaticDownloadGate {
 public:
  static constexpr int kStartsWithoutAsking = 3;

  enum class Verdict { start, ask, refuse };

  void noteUserInput();
  Verdict judge(const QString& origin);
  void answered(const QString& origin, bool allowed);

 private:
  enum class Answer { none, asking, allowed, refused };

  bool inputUnused_ = false;
  int automaticStarts_ = 0;
  Answer answer_ = Answer::none;
  QString answeredOrigin_;
};

}  // namespace plugins::webview
