// The panel's images drawn for the screen's density (@2x, @3x).
#include "densitypixmap.h"

#include <QtMath>

// Not inline: the library must hold no symbol that the system would have to
// keep unique, or it could never be unloaded.
QPixmap densityPixmap(const QString &base, qreal devicePixelRatio)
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
