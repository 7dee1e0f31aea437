#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace zktest {

// Answers the modal windows a test expects, in order: whenever a modal
// window is up, the next answer is run on it. An answer that does not close
// its window leaves it to the next answer. A modal window that comes when no
// answer is left is rejected, and counted.
class ModalAnswers : public QObject {
 public:
  ModalAnswers();
  void Then(std::function<void(QWidget*)> answer) { answers_.push_back(std::move(answer)); }
  bool Done() const { return answers_.empty(); }
  int Unexpected() const { return unexpected_; }

 private:
  void Poll();
  std::deque<std::function<void(QWidget*)>> answers_;
  QTimer timer_;
  bool pending_ = false;
  QList<QWidget*> answering_;
  int unexpected_ = 0;
};

}  // namespace zktest
