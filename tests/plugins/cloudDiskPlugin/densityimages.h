#ifndef DENSITYIMAGES_H
#define DENSITYIMAGES_H

// Comparing what a widget shows on a dense screen with the image made for
// that density.

#include <QImage>
#include <QString>
#include <QtGlobal>

namespace DensityImages {

// True when two colours differ by at most tolerance in each channel.
inline bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
        qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The image over an opaque background, as the panel should show it.
inline QImage composed(const QImage &image, QRgb background)
{
    QImage out(image.size(), QImage::Format_ARGB32);
    out.fill(background);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            const int a = qAlpha(p);
            const auto mix = [a](int fg, int bg) {
                return (fg * a + bg * (255 - a) + 127) / 255;
            };
            out.setPixel(x, y,
                         qRgb(mix(qRed(p), qRed(background)), mix(qGreen(p), qGreen(background)),
                              mix(qBlue(p), qBlue(background))));
        }
    }
    return out;
}

// The resource Qt's high-DPI lookup should pick for a scale.
inline QString densityFile(const QString &path, int scale)
{
    if (scale == 1)
        return path;
    QString name = path;
    return name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("@%1x").arg(scale));
}

} // namespace DensityImages

#endif // DENSITYIMAGES_H
