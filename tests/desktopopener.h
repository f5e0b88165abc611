#ifndef DESKTOPOPENER_H
#define DESKTOPOPENER_H

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

// Puts an xdg-open into dir and dir first in PATH: it starts nothing and
// only appends each address it is given to dir/logName, one a line. Whatever
// Qt hands to the desktop without a handler of the test's own ends there.
inline bool installRecordingOpener(const QString &dir, const QString &logName)
{
    QFile opener(QDir(dir).filePath(QStringLiteral("xdg-open")));
    if (!opener.open(QIODevice::WriteOnly))
        return false;
    opener.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/" + logName.toUtf8() + "\"\n");
    opener.close();
    if (!opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    qputenv("PATH", QFile::encodeName(dir) + ':' + qgetenv("PATH"));
    return true;
}

#endif // DESKTOPOPENER_H
