/*
 * Helpers the Qt windows share: centring a window, the 32 by 32 application picture, and UTF-8
 * conversion of program texts.
 */
#include "qt/WindowLook.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "qt/Pictures.h"

namespace zk {

void CenterOnScreen(QWidget* window) {
  // A window with no screen yet uses the primary screen; with no screen at all it stays put.
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

QLabel* MakeDecoration(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(pictures::Application().pixmap(32, 32));
  label->setFixedSize(32, 32);
  return label;
}

QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace zk
