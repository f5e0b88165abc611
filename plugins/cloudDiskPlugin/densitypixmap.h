#ifndef DENSITYPIXMAP_H
#define DENSITYPIXMAP_H

#include <QPixmap>
#include <QString>
#include <QtMath>

// The image at base drawn for a screen of the given density: its "@2x" or
// "@3x" file where there is one. Qt's own lookup of these names does not
// reach a plain QPixmap, so the same names are tried here.
inline QPixmap densityPixmap(const QString &base, qreal devicePixelRatio)
{
    for (int n = qMin(qCeil(devicePixelRatio), 3); n > 1; --n) {
        QString name = base;
        name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("@%1x").arg(n));
        QPixmap pixmap(name);
        if (!pixmap.isNull()) {
            pixmap.setDevicePixelRatio(n);
            return pixmap;
        }
    }
    return QPixmap(base);
}

#endif // DENSITYPIXMAP_H
