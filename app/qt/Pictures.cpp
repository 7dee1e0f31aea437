/*
 * Loads the program's SVG pictures from the resources and builds tool icons that hold a normal and
 * a hot pixmap at 16, 22, 24 and 32 pixels. Hot paints a yellow glow that fades to transparent at
 * the rim, then draws the normal picture over it.
 */
#include "qt/Pictures.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

namespace zk::pictures {
namespace {

// The hot form of a tool picture: the same drawing on a warm glow.
QPixmap Hot(const QIcon& normal, int size) {
  QPixmap hot(size, size);
  hot.fill(Qt::transparent);
  QPainter painter(&hot);
  painter.setRenderHint(QPainter::Antialiasing);
  QRadialGradient glow(size / 2.0, size / 2.0, size / 2.0);
  glow.setColorAt(0, QColor(255, 236, 150, 230));
  glow.setColorAt(1, QColor(255, 236, 150, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(0, 0, size, size);
  painter.drawPixmap(0, 0, normal.pixmap(size, size));
  return hot;
}

}  // namespace

std::vector<QIcon> NodePictures() {
  std::vector<QIcon> icons;
  for (int i = 0; i < 6; ++i) icons.emplace_back(QStringLiteral(":/pictures/node%1.svg").arg(i));
  return icons;
}

QIcon Tool(TToolPicture picture) {
  // TToolPicture's value indexes this table, so its order must follow the enum's; e.g. Merge,
  // value 2, loads "merge".
  static const char* const kFiles[] = {"clear", "report", "merge", "refresh", "repair", "play"};
  const QIcon normal(QStringLiteral(":/pictures/%1.svg").arg(kFiles[static_cast<int>(picture)]));
  QIcon icon;
  for (int size : {16, 22, 24, 32}) {
    icon.addPixmap(normal.pixmap(size, size), QIcon::Normal);
    icon.addPixmap(Hot(normal, size), QIcon::Active);
  }
  return icon;
}

QIcon Application() {
  return QIcon(QStringLiteral(":/pictures/zelkovane.svg"));
}

}  // namespace zk::pictures
