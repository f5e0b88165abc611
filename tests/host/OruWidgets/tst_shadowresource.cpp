#include "oruwebview.h"

#include <QImage>
#include <QTest>

// The shadow drawn around the host's floating panels.
class TestShadowResource : public QObject
{
    Q_OBJECT

private slots:
    void softBorderAroundAClearCentre()
    {
        OruWebView linkedIn; // the image lives in this library
        Q_UNUSED(linkedIn)
        const QImage image(QStringLiteral(":/SharingWidget/images/SharingWidget/shadow.png"));
        QVERIFY(!image.isNull());
        QVERIFY(image.hasAlphaChannel());
        const int w = image.width();
        const int h = image.height();
        QCOMPARE(qAlpha(image.pixel(w / 2, h / 2)), 0);
        QCOMPARE(qAlpha(image.pixel(4, 4)), 0);
        // Darker towards the inside of the border than at its outer edge.
        QVERIFY(qAlpha(image.pixel(3, h / 2)) > qAlpha(image.pixel(0, h / 2)));
        QVERIFY(qAlpha(image.pixel(0, h / 2)) > 0);
        QVERIFY(qAlpha(image.pixel(w - 4, h / 2)) > qAlpha(image.pixel(w - 1, h / 2)));
    }
};

QTEST_MAIN(TestShadowResource)
#include "tst_shadowresource.moc"
