#ifndef DENSITYPIXMAP_H
#define DENSITYPIXMAP_H

#include <QPixmap>
#include <QString>

// The image at base drawn for a screen of the given density: its "@2x" or
// "@3x" file where there is one. Qt's own lookup of these names does not
// reach a plain QPixmap, so the same names are tried here.
QPixmap densityPixmap(const QString &base, qreal devicePixelRatio);

#endif // DENSITYPIXMAP_H
