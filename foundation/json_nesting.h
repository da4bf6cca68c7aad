#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace foundation {

// How deeply JSON text opens arrays and objects inside one another, read in pieces as the text arrives:
// brackets inside strings do not count, and the text need not be valid JSON. Each piece is read once,
// without recursion, so text that comes in parts never has to be read again once it is whole.
class JsonNesting {
 public:
  explicit JsonNesting(int limit);

  void read(QStringView piece);
  void read(QByteArrayView piece);

  // Whether the text read so far went deeper than the limit; it stays so whatever follows.
  bool deeperThanLimit() const { return deeper_; }

 private:
  template <typename Piece>
  void readPiece(const Piece& piece);

  int limit_;
  int depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool deeper_ = false;
};

}  // namespace foundation
