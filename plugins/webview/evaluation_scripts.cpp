#include "plugins/webview/evaluation_scripts.h"

#include <nlohmann/json.hpp>

namespace plugins::webview {

namespace {

// A JavaScript string literal holding text: JSON's string syntax is a subset of JavaScript's.
QString jsStringLiteral(const QString& text) {
  const nlohmann::json literal = text.toStdString();
  return QString::fromStdString(literal.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The window's own slot table, made on first use. Read as an own property: an element named like it
// would otherwise stand in for it, and a frame of that name would refuse every write.
const QString kSlots = QStringLiteral(
    "(Object.getOwnPropertyDescriptor(window, '__varnelScriptSlots') || Object.getOwnPropertyDescriptor("
    "Object.defineProperty(window, '__varnelScriptSlots', {value: {}, configurable: true}), "
    "'__varnelScriptSlots')).value");

const QString kExistingSlots = QStringLiteral(
    "var own = Object.getOwnPropertyDescriptor(window, '__varnelScriptSlots');\n"
    "  var slots = own && own.value;\n");

// Runs `run` and answers R, E or P; a promise settles into the slot of `id`. The answer is written with
// the page world's original JSON writer where the evaluator kept one (the isolated world has none and
// needs none), read as an own property for the reason the slot table is.
QString settling(const QString& run, quint64 id) {
  return QStringLiteral(
             "(function (run) {\n"
             "  var slots = %1;\n"
             "  var id = '%2';\n"
             "  var kept = Object.getOwnPropertyDescriptor(window, '__varnelWriteJson');\n"
             "  var write = kept && typeof kept.value === 'function' ? kept.value : JSON.stringify;\n"
             "  function encode(value) {\n"
             "    var text = write(value);\n"
             "    return 'R' + (text === undefined ? 'null' : text);\n"
             "  }\n"
             "  function describe(error) {\n"
             "    try {\n"
             "      return 'E' + String(error && error.message !== undefined ? error.message : error);\n"
             "    } catch (e) {\n"
             "      return 'EThe script failed.';\n"
             "    }\n"
             "  }\n"
             "  try {\n"
             "    var value = run();\n"
             "    if (value !== null && (typeof value === 'object' || typeof value === 'function') &&\n"
             "        typeof value.then === 'function') {\n"
             "      slots[id] = 'P';\n"
             "      value.then(function (settled) {\n"
             "        try { slots[id] = encode(settled); } catch (e) { slots[id] = describe(e); }\n"
             "      }, function (error) { slots[id] = describe(error); });\n"
             "      return 'P';\n"
             "    }\n"
             "    return encode(value);\n"
             "  } catch (e) {\n"
             "    return describe(e);\n"
             "  }\n"
             "})(%3)")
      .arg(kSlots)
      .arg(id)
      .arg(run);
}

bool isScriptSpace(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

bool isLineBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); }

bool isIdentifierPart(QChar c) {
  return c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == u'$' || c == u'_' || c == u'\\' ||
         c.category() == QChar::Punctuation_Connector || c == QChar(0x200C) || c == QChar(0x200D);
}

// The position after white space and comments from `at`; `crossedLine` is set when a line ended there.
qsizetype skipBlank(const QString& text, qsizetype at, bool& crossedLine) {
  const qsizetype size = text.size();
  while (at < size) {
    const QChar c = text.at(at);
    if (isScriptSpace(c)) {
      crossedLine = crossedLine || isLineBreak(c);
      ++at;
    } else if (c == u'/' && at + 1 < size && text.at(at + 1) == u'/') {
      at += 2;
      while (at < size && !isLineBreak(text.at(at))) ++at;
    } else if (c == u'/' && at + 1 < size && text.at(at + 1) == u'*') {
      const qsizetype end = text.indexOf(QStringLiteral("*/"), at + 2);
      const qsizetype stop = end < 0 ? size : end + 2;
      for (qsizetype i = at + 2; i < stop && !crossedLine; ++i) crossedLine = isLineBreak(text.at(i));
      at = stop;
    } else {
      break;
    }
  }
  return at;
}

// Whether the word `word` stands at `at` on its own, not as the start of a longer name.
bool wordAt(const QString& text, qsizetype at, QStringView word) {
  const qsizetype end = at + word.size();
  return QStringView(text).mid(at).startsWith(word) &&
         (end >= text.size() || !isIdentifierPart(text.at(end)));
}

}  // namespace

QString EvaluationScripts::evaluated(const QString& script, quint64 id) {
  return settling(QStringLiteral("function () { return (0, eval)(%1); }").arg(jsStringLiteral(script)), id);
}

QString EvaluationScripts::shapeCheck(const QString& script) {
  // A function body parses as a script does, except that it may return; one that returns then fails
  // where it runs, with the engine's own message.
  return QStringLiteral(
             "(function (source, single) {\n"
             "  if (single) {\n"
             "    try { new Function('return (' + source + '\\n);'); return 'X'; } catch (e) {}\n"
             "  }\n"
             "  try {\n"
             "    new Function(source);\n"
             "    return 'S';\n"
             "  } catch (e) {\n"
             "    return 'E' + String(e && e.message !== undefined ? e.message : e);\n"
             "  }\n"
             "})(%1, %2)")
      .arg(jsStringLiteral(script),
           startsAsDeclaration(script) ? QStringLiteral("false") : QStringLiteral("true"));
}

QString EvaluationScripts::expression(const QString& script, quint64 id) {
  return settling(QStringLiteral("() => (\n") + script + QStringLiteral("\n)"), id);
}

QString EvaluationScripts::statements(const QString& script, quint64 id) {
  // A block whose only statement is a declaration leaves the script's completion value as it was.
  return script + QStringLiteral("\n;{ let varnelDone = %1['%2'] = 'D'; }").arg(kSlots).arg(id);
}

QString EvaluationScripts::poll(quint64 id) {
  return QStringLiteral(
             "(function () {\n"
             "  %1"
             "  if (!slots || !('%2' in slots)) { return 'G'; }\n"
             "  var answer = slots['%2'];\n"
             "  if (answer !== 'P') { delete slots['%2']; }\n"
             "  return answer;\n"
             "})()")
      .arg(kExistingSlots)
      .arg(id);
}

QString EvaluationScripts::forget(quint64 id) {
  return QStringLiteral("(function () {\n  %1  if (slots) { delete slots['%2']; }\n})()")
      .arg(kExistingSlots)
      .arg(id);
}

bool EvaluationScripts::startsAsDeclaration(const QString& script) {
  bool crossedLine = false;
  const qsizetype at = skipBlank(script, 0, crossedLine);
  if (at >= script.size()) return false;
  if (script.at(at) == u'{' || wordAt(script, at, u"function") || wordAt(script, at, u"class")) return true;
  if (wordAt(script, at, u"async")) {
    bool lineEnded = false;
    const qsizetype next = skipBlank(script, at + 5, lineEnded);
    return !lineEnded && wordAt(script, next, u"function");
  }
  if (wordAt(script, at, u"let")) {
    const qsizetype next = skipBlank(script, at + 3, crossedLine);
    return next < script.size() && script.at(next) == u'[';
  }
  return false;
}

}  // namespace plugins::webview
