#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varnel::security {

// The numbers from zero to a hundred written out in words, in every language the question check knows
// and in Hinglish: "forty-eight", "achtundvierzig", "сорок восемь", "अड़तालीस", "saat", "四十八", and the
// digits as Japanese reads them in kana ("なな", "さん"). ICU's spell-out rules give the words of each
// language; Hinglish and the kana readings, which they do not give, have lists of their own.
// Words are compared folded: in lower case, without accents and without the invisible marks some
// languages write inside a number's word.
class NumberWords {
 public:
  // A word's meaning in the languages that have it: a number of its own ("eight", "tre"), or a part that
  // joins the words of one number ("y" in "cuarenta y ocho", "puluh" in "empat puluh delapan").
  struct Word {
    // One bit a language: those where the word is a number, and those where it is a part only.
    quint64 number = 0;
    quint64 part = 0;
    // The number it stands for, by language bit.
    std::vector<std::pair<int, int>> values{};
    std::optional<int> valueIn(quint64 languages) const;
  };

  static const NumberWords& instance();
  // The ICU locales of the languages the question check knows.
  static std::span<const char* const> locales();

  // The word as it is looked up.
  static QString folded(const QString& word);
  // The entry of a folded word.
  const Word* find(const QString& folded) const;
  // A word written without spaces between the numbers it holds ("사팔이", "สี่แปดสอง", "sixtyone"): the
  // number words it is made of, all of one language, or none when it is not made of them alone.
  std::optional<QStringList> split(const QString& folded) const;

 private:
  NumberWords();
  void add(const QString& text, int language, int value);

  QHash<QString, Word> words_;
  qsizetype longest_ = 0;
};

}  // namespace varnel::security
