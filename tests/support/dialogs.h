// Answers modal message dialogs the way a person would, as they appear.
#pragma once

#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

struct SeenDialog {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QStringList buttons;  // captions in order, "&" included
  QString defaultButton;
};

class DialogAnswers {
 public:
  using Answer = std::function<void(QMessageBox*)>;

  DialogAnswers();
  ~DialogAnswers();

  // Answers the next dialog that opens with `answer`. A dialog that opens
  // with no answer queued fails the test and is answered with Enter.
  void Expect(Answer answer) { answers_.push_back(std::move(answer)); }
  const std::vector<SeenDialog>& Seen() const { return seen_; }
  size_t Unanswered() const { return answers_.size(); }

 private:
  void Poll();
  QTimer timer_;
  std::deque<Answer> answers_;
  std::vector<SeenDialog> seen_;
};

DialogAnswers::Answer PressEnter();
DialogAnswers::Answer PressEscape();
DialogAnswers::Answer CloseBox();
DialogAnswers::Answer ClickButton(const QString& caption);
