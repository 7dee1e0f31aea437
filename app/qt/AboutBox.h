#pragma once

#include <QDialog>

class QLabel;

namespace zk {

// The about box: title, subtitle, the mail and web links (opened by the
// desktop's mail program and browser) and "Close".
class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent);

  QLabel* MailLink;
  QLabel* WebLink;
};

}  // namespace zk
