/*
 * Replays mouse and drag gestures on a widget as Qt events, and processes pending events after the
 * clicks and the drop so that their effects show when the call returns. The menu path goes from a
 * right click to the active popup, whose entry is found by caption and clicked. The drop path
 * sends enter and move, then a drop or a leave.
 */
#include "support/person_input.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QWindow>
#include <QtTest/QTest>

namespace {

// The text "&Paste\tCtrl+V" gives "Paste": the part after the tab goes first, then the ampersands.
QString Caption(const QAction* action) {
  return action->text().section('\t', 0, 0).remove('&');
}

}  // namespace

void ChooseFromContextMenu(QWidget* box, const QString& entry) {
  // Through the window, so that the platform turns the right click into a
  // context menu request as it does for a real mouse.
  QWidget* window = box->window();
  const QPoint at = box->mapTo(window, box->rect().center());
  QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
  QApplication::processEvents();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "no context menu opened";
  for (QAction* action : menu->actions()) {
    if (Caption(action) != entry) continue;
    ASSERT_TRUE(action->isEnabled()) << entry.toStdString() << " is disabled";
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QApplication::processEvents();
    return;
  }
  // A popup left open would keep taking the mouse input of later steps.
  menu->close();
  FAIL() << "no menu entry " << entry.toStdString();
}

void MiddleClick(QWidget* box, QPoint at) {
  QTest::mouseClick(box, Qt::MiddleButton, {}, at);
  QApplication::processEvents();
}

void DropText(QWidget* box, const QString& text, QPoint at) {
  QMimeData data;
  data.setText(text);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(box, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(box, &move);
  // A box that refuses the move gets a leave instead of a drop, as in a real drag.
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(box, &leave);
    return;
  }
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(box, &drop);
  QApplication::processEvents();
}

QPoint RightEnd(const QWidget* box) {
  return QPoint(box->width() - 3, box->height() / 2);
}
