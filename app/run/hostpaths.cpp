// Where the host finds its plugins, translations and log keeper, relative to its own program.
#include "hostpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The options are checked before the application object exists; Linux
// tells the program's path then too.
QString programDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// installed and inTree are relative to the program's folder.
QString besideProgram(const char *installed, const char *inTree)
{
    const QString programDir = ::programDir();
    const QString candidate = QDir(programDir).absoluteFilePath(QLatin1String(installed));
    if (QFileInfo(candidate).isDir())
        return QDir::cleanPath(candidate);
    return QDir::cleanPath(QDir(programDir).absoluteFilePath(QLatin1String(inTree)));
}

} // namespace

QString HostPaths::pluginDir()
{
    return besideProgram(CLASSROOM_PLUGINS_FROM_BIN, "../plugins");
}

QString HostPaths::translationsDir()
{
    return besideProgram(CLASSROOM_TRANSLATIONS_FROM_BIN, "../translations");
}

std::string HostPaths::logKeeper()
{
    const QDir programDir(::programDir());
    for (const char *candidate : {CLASSROOM_KEEPER_FROM_BIN, "classroom-log-keeper"}) {
        const QFileInfo keeper(programDir.absoluteFilePath(QLatin1String(candidate)));
        if (keeper.isFile() && keeper.isExecutable())
            return QFile::encodeName(QDir::cleanPath(keeper.absoluteFilePath())).toStdString();
    }
    return std::string();
}
