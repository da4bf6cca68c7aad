#pragma once

#include <QString>

namespace plugins::webview {

// The texts the script evaluator runs in a page. Their answers start with one letter: R and the JSON text
// of a result, E and an error text, P while a promise is pending, G when the document that held the
// answer's slot is gone, D once a list of statements has run to its end.
//
// The app's isolated world may eval, whatever the page's policy says. The page's own world often may
// not (a policy without 'unsafe-eval', or one that requires Trusted Types), so what runs there is the
// text itself, which the engine runs whatever the policy: an expression inside a wrapper that settles
// its value, statements as the script's own top level, so that their declarations stay for the next
// script as the page's own scripts' do.
class EvaluationScripts {
 public:
  // Any script, through the world's eval; for the isolated world.
  static QString evaluated(const QString& script, quint64 id);
  // Asks the isolated world, which only parses it, what shape `script` has: X for one expression, S for
  // statements, E and the parser's message for neither.
  static QString shapeCheck(const QString& script);
  // One expression for the page's world: answers R, E or P like `evaluated`.
  static QString expression(const QString& script, quint64 id);
  // Statements for the page's world: the script's completion value is its answer, and the slot of `id`
  // holds D only if they ran to their end.
  static QString statements(const QString& script, quint64 id);
  // The answer left in the slot of `id` (G when there is none); a settled answer is taken out.
  static QString poll(quint64 id);
  static QString forget(quint64 id);

  // Whether a script's first statement is a declaration or a block even though the same text would also
  // read as an expression ("function f() {}", "class A {}", "{}", "let [a] = b"): run as an expression it
  // would declare nothing.
  static bool startsAsDeclaration(const QString& script);
};

}  // namespace plugins::webview
