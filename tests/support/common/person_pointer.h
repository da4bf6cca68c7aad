#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace test {

// The pointer moved onto `widget` at `at` (its centre unless given) as a person moves it, from a point just
// off it: something the browser shows by itself takes a click only from a pointer the user brought to it.
inline void movePointerOnto(QWidget* widget, QPoint at = {}) {
  const QPoint point = at.isNull() ? widget->rect().center() : at;
  for (const QPoint& step : {QPoint(-1, point.y()), point}) {
    QMouseEvent move(QEvent::MouseMove, step, widget->mapToGlobal(step), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
  }
}

// A click as a person makes it: the pointer brought onto `widget`, then pressed and released there.
inline void clickAsAPerson(QWidget* widget, QPoint at = {}) {
  movePointerOnto(widget, at);
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

}  // namespace test
