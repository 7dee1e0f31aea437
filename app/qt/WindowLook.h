#pragma once

#include <QWidget>

class QLabel;

namespace zk {

// Places window in the middle of its screen's available area.
void CenterOnScreen(QWidget* window);
// Title bar without buttons: the small windows the user cannot dismiss.
inline constexpr Qt::WindowFlags kNoTitleButtons =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
// The 32 by 32 picture of the small windows.
QLabel* MakeDecoration(QWidget* parent);
// A Qt text from a byte text of the program (UTF-8).
QString Q(const std::string& text);

}  // namespace zk
