// Acts on the editor's own modal dialogs (not message boxes) as they open.
// A dialog that opens with no action queued fails the test and is rejected.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <functional>

class OwnDialogs {
 public:
  using Action = std::function<void(QDialog*)>;
  OwnDialogs() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }
  void Expect(Action action) { actions_.push_back(std::move(action)); }
  int Opened() const { return opened_; }
  size_t Pending() const { return actions_.size(); }

 private:
  void Poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || qobject_cast<QMessageBox*>(dialog) != nullptr ||
        dialog->property("seen").toBool() || !dialog->isVisible())
      return;
    dialog->setProperty("seen", true);
    ++opened_;
    if (actions_.empty()) {
      ADD_FAILURE() << "unexpected dialog " << dialog->windowTitle().toStdString();
      return dialog->reject();
    }
    Action action = std::move(actions_.front());
    actions_.pop_front();
    action(dialog);
  }
  QTimer timer_;
  std::deque<Action> actions_;
  int opened_ = 0;
};
