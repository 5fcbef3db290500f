// The program's look ("Turquoise Gray") on the widgets an office reads every day: the
// highlighted entry of an open drop-down list, the arrows of a spin box, the section titles of
// the side bar. Rendered offscreen and checked by their pixels; CRONARCA_SCREENSHOTS=folder keeps
// the pictures.

#include "desktop/TfrmMain.h"
#include "desktop/TurquoiseGray.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QToolBox>
#include <QVBoxLayout>

namespace {
void keep(const QImage &image, const char *name)
{
    if (const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS"); !dir.isEmpty())
        image.save(dir + u'/' + QLatin1String(name));
}

int luminance(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// Pixels of 'area' whose brightness differs by more than 'contrast' from the most common
// colour of 'around' (the area itself by default): the drawing (text, arrows) over its background.
int drawnPixels(const QImage &image, const QRect &area, int contrast, QRect around = QRect())
{
    if (around.isNull())
        around = area;
    QHash<QRgb, int> counts;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    int drawn = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            drawn += std::abs(luminance(image.pixel(x, y)) - luminance(background)) > contrast;
    return drawn;
}
} // namespace

class TestStyle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyTurquoiseGray(*qApp); }

    void highlightedEntryOfAnOpenDropDownIsReadable()
    {
        QWidget w;
        auto *combo = new QComboBox(&w);
        combo->addItems({QStringLiteral("Oggi"), QStringLiteral("Ieri"), QStringLiteral("Settimana corrente"),
                         QStringLiteral("Mese precedente")});
        auto *l = new QVBoxLayout(&w);
        l->addWidget(combo);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        view->setCurrentIndex(combo->model()->index(2, 0));
        QApplication::processEvents();
        const QImage popup = view->window()->grab().toImage();
        keep(popup.scaled(popup.size() * 2), "style-dropdown.png");
        const QRect row = view->visualRect(view->currentIndex()).translated(view->viewport()->mapTo(view->window(), QPoint()));
        QVERIFY(!row.isEmpty());
        // Inside the row (its frame left out): the letters stand out of the highlight.
        QVERIFY2(drawnPixels(popup, row.adjusted(3, 3, -3, -3) & popup.rect(), 100) > 40,
                 "the highlighted entry's text is not readable");
        // The highlight is seen: the row differs from an entry that is not highlighted.
        const QRect other = view->visualRect(combo->model()->index(0, 0)).translated(view->viewport()->mapTo(view->window(), QPoint()));
        QVERIFY(popup.pixel(row.left() + 2, row.center().y()) != popup.pixel(other.left() + 2, other.center().y()));
        combo->hidePopup();
    }

    void spinBoxesShowTheirArrows()
    {
        QWidget w;
        auto *spin = new QSpinBox(&w);
        spin->setRange(0, 24);
        spin->setValue(22);
        auto *l = new QVBoxLayout(&w);
        l->addWidget(spin);
        w.resize(160, 50);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage image = spin->grab().toImage();
        keep(image.scaled(image.size() * 4), "style-spinbox.png");
        QStyleOptionSpinBox opt;
        opt.initFrom(spin);
        opt.subControls = QStyle::SC_All;
        opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        for (auto sc : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            const QRect button = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, sc, spin);
            QVERIFY2(button.width() >= 10 && button.height() >= 6, "no room for the arrow buttons");
            // An arrow sits in the middle of its button, where a button without one is plain.
            const QRect middle(button.center() - QPoint(2, 1), QSize(5, 3));
            QVERIFY2(drawnPixels(image, middle, 60, button & image.rect()) >= 3, "an arrow is not drawn");
        }
    }

    void sideBarTitlesKeepTheirDescenders()
    {
        TfrmMain main;
        main.resize(960, 640);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTest::qWait(50);
        keep(main.grab().toImage(), "style-sidebar.png");
        // Each title is drawn whole: its white letters reach from the top of "A" and "f" down to
        // the tail of "g" in "Anagrafiche" (and of "p" in "Principale").
        const auto buttons = main.sideBar->findChildren<QAbstractButton *>(QStringLiteral("qt_toolbox_toolboxbutton"));
        QCOMPARE(buttons.size(), 4);
        for (QAbstractButton *b : buttons) {
            const QImage tab = b->grab().toImage();
            int top = tab.height(), bottom = -1;
            // The rounded corners show the light side bar behind: only the middle is read.
            for (int y = 0; y < tab.height(); ++y)
                for (int x = 6; x < tab.width() - 6; ++x)
                    if (luminance(tab.pixel(x, y)) > 200) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            QFont bold = b->font();
            bold.setBold(true);
            const int expected = QFontMetrics(bold).tightBoundingRect(b->text()).height();
            QVERIFY2(bottom - top + 1 >= expected - 1,
                     qPrintable(QStringLiteral("%1: %2 of %3 pixels").arg(b->text()).arg(bottom - top + 1).arg(expected)));
        }
    }
};

QTEST_MAIN(TestStyle)
#include "test_style.moc"
