#include "ModalAnswers.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace zktest {

ModalAnswers::ModalAnswers() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &ModalAnswers::Poll);
  timer_.start();
}

void ModalAnswers::Poll() {
  if (pending_) return;
  QWidget* modal = QApplication::activeModalWidget();
  // The window an answer is working on is left to it.
  if (!modal || !modal->isVisible() || answering_.contains(modal)) return;
  std::function<void(QWidget*)> answer;
  if (answers_.empty()) {
    ++unexpected_;
    qWarning("unexpected modal window: %s \"%s\"", modal->metaObject()->className(),
             qPrintable(modal->windowTitle()));
    answer = [](QWidget* window) {
      if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
    };
  } else {
    answer = std::move(answers_.front());
    answers_.pop_front();
  }
  // Run from the event loop, not from this timer: an answer that opens
  // another modal window (a warning after OK) must see it answered too.
  pending_ = true;
  QTimer::singleShot(0, this, [this, answer, window = QPointer<QWidget>(modal)] {
    pending_ = false;
    if (!window) return;
    if (qEnvironmentVariableIsSet("ZK_DEBUG_MODAL"))
      qWarning("answering %s \"%s\"", window->metaObject()->className(),
               qPrintable(window->windowTitle()));
    answering_.append(window.data());
    answer(window);
    answering_.removeAll(window.data());
  });
}

}  // namespace zktest
