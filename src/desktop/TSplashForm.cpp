/*
 * Sets up and paints a frameless window of fixed size. The constructor lays out the labels and a
 * hidden close button; paintEvent draws the backdrop, which shows through because the label style
 * sheets ask for a transparent background. version and lbInfo get no text here, so whoever opens
 * the window fills them through the public members.
 */
#include "desktop/TSplashForm.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TSplashForm *SplashForm = nullptr;

TSplashForm::TSplashForm(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("SplashForm"));
    setProperty("rememberLayout", false); // sized by its picture
    setFixedSize(520, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 20);
    auto *title = new QLabel(QStringLiteral("Cronarca"), this);
    title->setObjectName(QStringLiteral("splashTitle"));
    QFont f = title->font();
    f.setPointSize(30);
    f.setBold(true);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    auto *subtitle = new QLabel(QStringLiteral("Archivio e analisi dei dati dei tachigrafi digitali"), this);
    subtitle->setStyleSheet(QStringLiteral("color: #e8f6f5; background: transparent;"));
    version = new QLabel(this);
    version->setObjectName(QStringLiteral("version"));
    version->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lbInfo = new QLabel(this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    bClose = new QPushButton(QStringLiteral("Chiudi"), this);
    bClose->setObjectName(QStringLiteral("bClose"));
    // A hidden widget takes no room in the layout, so lbInfo is the bottom line until the button
    // is shown.
    bClose->setVisible(false);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addStretch();
    layout->addWidget(version);
    layout->addWidget(lbInfo);
    layout->addWidget(bClose, 0, Qt::AlignRight);
    connect(bClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TSplashForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x1f, 0x8f, 0x8a));
    g.setColorAt(1, QColor(0x4a, 0x55, 0x5c));
    p.fillRect(rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    // Six concentric arcs: each step moves the square in by 12 and shrinks it by 24, so the centre
    // stays at (390, 130) while the side goes from 180 to 60. Angles are in sixteenths of a
    // degree, so 270 * 16 is three quarters of a turn.
    for (int i = 0; i < 6; ++i)
        p.drawArc(QRect(width() - 220 + i * 12, 40 + i * 12, 180 - i * 24, 180 - i * 24), 0, 270 * 16);
}
