/*
 * Keeps links that a test opens away from the desktop by two routes: LinkCatcher takes chosen
 * schemes inside the process, and installRecordingOpener() puts a script in place of xdg-open.
 */
#include "testdesktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>

namespace TestDesktop {

LinkCatcher::LinkCatcher(const QStringList &schemes, QObject *parent)
    : QObject(parent)
    , m_schemes(schemes)
{
    // The slot is looked up by name at run time, so renaming openUrl() would still compile.
    for (const QString &scheme : qAsConst(m_schemes))
        QDesktopServices::setUrlHandler(scheme, this, "openUrl");
}

LinkCatcher::~LinkCatcher()
{
    for (const QString &scheme : qAsConst(m_schemes))
        QDesktopServices::unsetUrlHandler(scheme);
}

void LinkCatcher::openUrl(const QUrl &url)
{
    links << url;
    emit opened(url);
}

bool installRecordingOpener(const QString &dir, const QString &logName)
{
    QFile opener(QDir(dir).filePath(QStringLiteral("xdg-open")));
    if (!opener.open(QIODevice::WriteOnly))
        return false;
    // The script finds its own folder through $0, so the log lands there whatever the caller's
    // working directory.
    opener.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/" + logName.toUtf8() + "\"\n");
    opener.close();
    if (!opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    qputenv("PATH", QFile::encodeName(dir) + ':' + qgetenv("PATH"));
    return true;
}

} // namespace TestDesktop
