/*
 * Builds the about dialog in code, from top to bottom: a decoration beside the title, set bold and
 * half again as large, and the subtitle; a black bar; the mail and web links in a two-column grid
 * under their labels; another bar; and a default Close button that accepts the dialog. The links
 * are labels whose activation is passed to QDesktopServices. The fixed size constraint keeps the
 * dialog at its contents' size.
 */
#include "qt/AboutBox.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "qt/WindowLook.h"
#include "shell/ShellTexts.h"

namespace zk {
namespace {

// A thin black bar between the parts of the box.
QFrame* Bar(QWidget* parent) {
  auto* bar = new QFrame(parent);
  bar->setFixedHeight(2);
  // The fill is needed for the black Window color to be painted; the bar is 2 pixels high and as
  // wide as the layout makes it.
  bar->setAutoFillBackground(true);
  QPalette black = bar->palette();
  black.setColor(QPalette::Window, Qt::black);
  bar->setPalette(black);
  return bar;
}

QLabel* Link(const QString& url, const QString& text, QWidget* parent) {
  // The text is HTML-escaped so that it shows literally inside the anchor.
  auto* label =
      new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text.toHtmlEscaped()), parent);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Qt does not open the link itself; linkActivated passes it to QDesktopServices instead.
  label->setOpenExternalLinks(false);
  QObject::connect(label, &QLabel::linkActivated,
                   [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, kNoTitleButtons) {
  setObjectName("F_About");
  setWindowTitle(Q(texts::kAboutCaption));
  auto* layout = new QVBoxLayout(this);

  auto* head = new QHBoxLayout;
  head->addWidget(MakeDecoration(this), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  auto* title = new QLabel(Q(texts::kAboutTitle), this);
  QFont large = title->font();
  large.setBold(true);
  // Half again as large: a 10-point font becomes 15 points.
  large.setPointSizeF(large.pointSizeF() * 1.5);
  title->setFont(large);
  titles->addWidget(title);
  titles->addWidget(new QLabel(Q(texts::kAboutSubtitle), this));
  head->addLayout(titles, 1);
  layout->addLayout(head);
  layout->addWidget(Bar(this));

  auto* links = new QGridLayout;
  const QString mail = Q(texts::kAboutMail);
  const QString web = Q(texts::kAboutWeb);
  // The address is shown bare but opens as a mailto: link.
  MailLink = Link(QStringLiteral("mailto:") + mail, mail, this);
  WebLink = Link(web, web, this);
  links->addWidget(new QLabel(Q(texts::kAboutMailLabel), this), 0, 0);
  links->addWidget(MailLink, 0, 1);
  links->addWidget(new QLabel(Q(texts::kAboutWebLabel), this), 1, 0);
  links->addWidget(WebLink, 1, 1);
  // The link column takes any extra width, leaving the labels at their own size.
  links->setColumnStretch(1, 1);
  layout->addLayout(links);
  layout->addWidget(Bar(this));

  auto* close = new QPushButton(Q(texts::kClose), this);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace zk
