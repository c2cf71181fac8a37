/*
 * Watches for modal message boxes from a timer, since a modal box runs its own event loop while
 * the call that opened it waits. Poll records what the box shows, then hands it to the oldest
 * queued answer, which presses a key, clicks a button or closes it. Answers are thus used in the
 * order queued, one for each box.
 */
#include "support/dialogs.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QtTest/QTest>

DialogAnswers::DialogAnswers() {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start(5);
}

DialogAnswers::~DialogAnswers() {
  timer_.stop();
}

void DialogAnswers::Poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  // A later dialog may live at the same address: mark the one answered.
  if (box == nullptr || box->property("answered").toBool() || !box->isVisible()) return;
  box->setProperty("answered", true);
  SeenDialog seen{box->windowTitle(), box->text(), box->icon(), {}, {}};
  for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
  if (box->defaultButton() != nullptr) seen.defaultButton = box->defaultButton()->text();
  seen_.push_back(seen);
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected dialog: " << seen.title.toStdString() << ": "
                  << seen.text.toStdString();
    // Without a key the call that opened the box would go on waiting.
    QTest::keyClick(box, Qt::Key_Return);
    return;
  }
  // Taken off the queue before it runs, so that a poll during the answer finds the next one in
  // front.
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  answer(box);
}

DialogAnswers::Answer PressEnter() {
  return [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); };
}

DialogAnswers::Answer PressEscape() {
  return [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
}

DialogAnswers::Answer CloseBox() {
  return [](QMessageBox* box) { box->close(); };
}

DialogAnswers::Answer ClickButton(const QString& caption) {
  return [caption](QMessageBox* box) {
    for (QAbstractButton* button : box->buttons()) {
      // Mnemonic marks are dropped on both sides: "Yes" matches a button captioned "&Yes".
      if (QString(button->text()).remove('&') == QString(caption).remove('&'))
        return QTest::mouseClick(button, Qt::LeftButton);
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
  };
}
