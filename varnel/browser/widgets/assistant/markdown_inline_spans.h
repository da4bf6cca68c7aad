#pragma once

#include <QChar>
#include <QList>
#include <QStringView>

#include <optional>

namespace varnel::browser {

// Reads the inline Markdown of a paragraph from a point where nothing was open (the paragraph's start,
// or a cut made where nothing was open) and tells, at points further on, whether something that began
// before such a point may still end after it: a code span, emphasis, strikethrough, a link's text or
// its address, or an address written out, inside which markers mark nothing. Runs of "*" and "_" pair
// as the answer's Markdown reader pairs them (by what stands on either side of a run, and the rule of
// three for "*"). Where the pairing cannot be told for sure from here (strikethrough, which the reader
// pairs by what comes later, a marker inside an address, brackets inside brackets, markers inside
// brackets that make no link, a link address with spaces, code that runs over a line end or that
// nothing has closed yet, a partner far back), all from that point on counts as open. The text is read
// in linear time.
class MarkdownInlineSpans {
 public:
  explicit MarkdownInlineSpans(QStringView text);

  // True when nothing that began before `at` can end after it, nor an address run on through it. `at`
  // may only grow from call to call.
  bool closedAt(qsizetype at);

 private:
  // A run of "*" or "_" that may still open a span.
  struct Opener {
    QChar mark;
    qsizetype count = 0;
    // The whole run's length and whether it stood inside a word: the rule of three looks at both.
    qsizetype length = 0;
    bool intraword = false;
  };

  void step();
  void enterWord();
  void readEscape();
  void readCode();
  void readRun();
  void readAngle();
  void openBracket(qsizetype width);
  void closeBracket();
  void close(Opener closer, bool mayOpen);
  std::optional<qsizetype> partnerOf(const Opener& closer);

  QStringView text_;
  qsizetype next_ = 0;
  // Set once the pairing can no longer be told: from then on nothing counts as closed.
  bool unsure_ = false;
  QList<Opener> openers_;
  // The number of openers when the open bracket began; brackets inside it are not followed.
  std::optional<qsizetype> bracket_;
  // Whether a run of markers stood inside the open bracket.
  bool runInBracket_ = false;
  // The end of the word being read, and where in it an address starts (its end when none does).
  qsizetype wordEnd_ = 0;
  qsizetype addressFrom_ = 0;
};

}  // namespace varnel::browser
