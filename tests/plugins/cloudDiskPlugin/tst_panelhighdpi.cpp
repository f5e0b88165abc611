// The panel on dense screens and for screen readers. CTest runs this case at
// the scale factors 1, 2 and 3 (QT_SCALE_FACTOR).

#include "clouddisktabwidget.h"
#include "densityimages.h"
#include "coreengine.h"
#include "model.h"
#include "orusettings.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScopedPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace DensityImages;

namespace {

// Colour distance at which a pixel counts as the background or the mark's
// own colour rather than a blend of both.
const int kTolerance = 6;

// Pixels that are neither background nor mark colour: the soft edge.
int blendedPixels(const QImage &image, QRgb background, QRgb ink)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (!near(p, background, kTolerance) && !near(p, ink, kTolerance))
                ++count;
        }
    }
    return count;
}

// How much of the area the mark covers, in units of whole device pixels.
double inkAmount(const QImage &image, QRgb background, QRgb ink)
{
    const int span = qMax(1, qAbs(qGreen(ink) - qGreen(background)));
    double amount = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            amount += double(qAbs(qGreen(image.pixel(x, y)) - qGreen(background))) / span;
    }
    return amount;
}

} // namespace

class TestPanelHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void buttonMarks_data();
    void buttonMarks();
    void shadowBand();
    void accessibleNames();

private:
    CloudDiskTabWidget *shownPanel();

    QTemporaryDir m_settingsDir;
    QScopedPointer<CloudDiskTabWidget> m_panel;
    int m_scale = 1;
};

void TestPanelHighDpi::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/panel-page.html")).toString());
    Model::getInstance()->setLocalRole(MessageProcessor::eIdentityStudent);
    OruSettings::instance()->setUiLocaleLang(QLocale(QLocale::English, QLocale::UnitedStates));
    const int asked = qEnvironmentVariableIntValue("QT_SCALE_FACTOR");
    m_scale = asked > 0 ? asked : 1;
}

void TestPanelHighDpi::init()
{
    m_panel.reset();
}

CloudDiskTabWidget *TestPanelHighDpi::shownPanel()
{
    m_panel.reset(new CloudDiskTabWidget(nullptr));
    // Small enough to fit the test screen whole at 300 %, so that the pointer
    // reaches the buttons.
    m_panel->resize(400, 300);
    m_panel->move(0, 0);
    m_panel->show();
    if (!QTest::qWaitForWindowExposed(m_panel.data()))
        return nullptr;
    return m_panel.data();
}

void TestPanelHighDpi::buttonMarks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QPoint>("buttonPos");
    QTest::addColumn<QPoint>("imageOffset");

    // Positions in device-independent pixels for a panel 400 wide: the buttons
    // at width - 121 and width - 33, against the top
    // right corner inside the shadow band, the cross centred in its button,
    // the arrow at the left of the Reload button, centred vertically.
    QTest::newRow("close") << "closeBtn" << false << ":/clouddisk/images/close.png"
                           << QPoint(367, 4) << QPoint(6, 6);
    QTest::newRow("close, hovered") << "closeBtn" << true << ":/clouddisk/images/close-hover.png"
                                    << QPoint(367, 4) << QPoint(7, 7);
    QTest::newRow("reload") << "reloadBtn" << false << ":/clouddisk/images/reload.png"
                            << QPoint(279, 4) << QPoint(0, 6);
    QTest::newRow("reload, hovered") << "reloadBtn" << true << ":/clouddisk/images/reload-hover.png"
                                     << QPoint(279, 4) << QPoint(0, 6);
}

void TestPanelHighDpi::buttonMarks()
{
    QFETCH(QString, button);
    QFETCH(bool, hover);
    QFETCH(QString, image);
    QFETCH(QPoint, buttonPos);
    QFETCH(QPoint, imageOffset);

    CloudDiskTabWidget *panel = shownPanel();
    QVERIFY(panel);
    QCOMPARE(qRound(panel->devicePixelRatioF()), m_scale);
    QPushButton *btn = panel->findChild<QPushButton *>(button);
    QVERIFY(btn);
    QCOMPARE(btn->pos(), buttonPos);
    const QImage shot = panel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shot.size(), panel->size() * m_scale);

    const QImage oneX(image);
    const QImage dense(densityFile(image, m_scale));
    QVERIFY(!oneX.isNull());
    QCOMPARE(dense.size(), oneX.size() * m_scale);

    QPoint origin = (buttonPos + imageOffset) * m_scale;
    // Just outside the mark, inside the button: what the mark is drawn over.
    const QRgb background = shot.pixel(origin - QPoint(0, 2 * m_scale));
    QImage shown = shot.copy(QRect(origin, dense.size()));
    if (hover) {
        // The button as its style draws it under the pointer, at the panel's
        // density, without depending on where the shared test display's
        // pointer is.
        QStyleOptionButton option;
        option.initFrom(btn);
        option.text = btn->text();
        option.state |= QStyle::State_MouseOver;
        QPixmap drawn(btn->size() * m_scale);
        drawn.setDevicePixelRatio(m_scale);
        drawn.fill(QColor(background));
        QPainter painter(&drawn);
        btn->style()->drawControl(QStyle::CE_PushButton, &option, &painter, btn);
        painter.end();
        origin = imageOffset * m_scale;
        shown = drawn.toImage()
                    .convertToFormat(QImage::Format_ARGB32)
                    .copy(QRect(origin, dense.size()));
    }
    QRgb ink = 0;
    for (int y = 0; y < oneX.height(); ++y) {
        for (int x = 0; x < oneX.width(); ++x) {
            if (qAlpha(oneX.pixel(x, y)) == 255)
                ink = oneX.pixel(x, y);
        }
    }
    QVERIFY(ink != 0);

    // The image made for this density, pixel for pixel, where the layout puts it.
    const QImage expected = composed(dense, background);
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (!near(shown.pixel(x, y), expected.pixel(x, y), kTolerance))
                ++differing;
        }
    }
    QCOMPARE(differing, 0);

    if (m_scale > 1) {
        // Sharper than the 1x image blown up, and the same size of mark.
        const QImage blownUp = composed(
            oneX.scaled(oneX.size() * m_scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            background);
        const int shownSoft = blendedPixels(shown, background, ink);
        const int blownUpSoft = blendedPixels(blownUp, background, ink);
        QVERIFY2(shownSoft * 3 < blownUpSoft * 2,
                 qPrintable(QStringLiteral("blended pixels: %1 shown, %2 in the 1x image scaled up")
                                .arg(shownSoft)
                                .arg(blownUpSoft)));
        const double shownInk = inkAmount(shown, background, ink);
        const double blownUpInk = inkAmount(blownUp, background, ink);
        QVERIFY2(qAbs(shownInk - blownUpInk) < 0.25 * blownUpInk,
                 qPrintable(
                     QStringLiteral("ink: %1 shown, %2 scaled up").arg(shownInk).arg(blownUpInk)));
    }
}

void TestPanelHighDpi::shadowBand()
{
    const QString path = QStringLiteral(":/SharingWidget/images/SharingWidget/shadow.png");
    const QImage shadow = QImage(densityFile(path, m_scale)).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shadow.size(), QSize(32, 32) * m_scale);

    CloudDiskTabWidget *panel = shownPanel();
    QVERIFY(panel);
    panel->findChild<QWidget *>(QStringLiteral("clouddiskContentWidget"))->hide();
    panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"))->hide();
    panel->findChild<QPushButton *>(QStringLiteral("closeBtn"))->hide();
    const QImage shot = panel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shot.size(), QSize(400, 300) * m_scale);

    // The band is the density's own shadow border, one image pixel to one
    // device pixel, on all four sides.
    const int band = 4 * m_scale;
    const int mid = shadow.height() / 2;
    const QSize size = shot.size();
    for (int i = 0; i < band; ++i) {
        const int expected = qAlpha(shadow.pixel(i, mid));
        QCOMPARE(qAlpha(shot.pixel(i, size.height() / 2)), expected);
        QCOMPARE(qAlpha(shot.pixel(size.width() - 1 - i, size.height() / 2)), expected);
        QCOMPARE(qAlpha(shot.pixel(size.width() / 2, i)), expected);
        QCOMPARE(qAlpha(shot.pixel(size.width() / 2, size.height() - 1 - i)), expected);
    }
    QVERIFY(qAlpha(shot.pixel(band - 1, size.height() / 2)) > 0);
    QCOMPARE(shot.pixel(band, size.height() / 2), QColor(QStringLiteral("#393b42")).rgba());
}

void TestPanelHighDpi::accessibleNames()
{
    CloudDiskTabWidget *panel = shownPanel();
    QVERIFY(panel);
    QTabBar *tabBar = panel->findChild<QTabWidget *>()->tabBar();

    const auto nameOf = [](QObject *object) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
    };
    QCOMPARE(nameOf(panel), QStringLiteral("Cloud disk"));
    QCOMPARE(nameOf(panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"))),
             QStringLiteral("Reload"));
    QCOMPARE(nameOf(panel->findChild<QPushButton *>(QStringLiteral("closeBtn"))),
             QStringLiteral("Close cloud disk"));

    // Each tab is named by its title.
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(tabBar);
    QVERIFY(bar);
    QStringList tabNames;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface *child = bar->child(i);
        if (child && child->role() == QAccessible::PageTab)
            tabNames << child->text(QAccessible::Name);
    }
    QCOMPARE(tabNames,
             (QStringList{QStringLiteral("Company CloudDisk"), QStringLiteral("My CloudDisk")}));

    // No button of the panel is left nameless, whatever draws it.
    const QList<QAbstractButton *> buttons = panel->findChildren<QAbstractButton *>();
    QVERIFY(buttons.size() >= 2);
    for (QAbstractButton *button : buttons)
        QVERIFY2(!nameOf(button).isEmpty(), qPrintable(button->objectName()));
}

int main(int argc, char **argv)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // As the host sets it: Qt 5 draws "@Nx" images only with this attribute
    // (Qt 6 always does and dropped it).
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QApplication app(argc, argv);
    TestPanelHighDpi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_panelhighdpi.moc"
