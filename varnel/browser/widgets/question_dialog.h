#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace varnel::browser {

// A window-modal question with two buttons about what a page asks for, shown without a nested event loop:
// `no` is its default and has the keys as it opens, and `yes` grants what the page asked for. The texts are
// plain.
struct Question {
  QString key;
  QString title;
  QString text;
  QString no;
  QString yes;
};

// True for `yes`, false for `no`, nothing when it was closed otherwise or `parent` went away.
QCoro::Task<std::optional<bool>> askQuestion(QPointer<QWidget> parent, Question question);

}  // namespace varnel::browser
