// What the host's options name outside the command line, checked before
// the run begins: the UI language, the page's address, the folders and the
// files the run writes.
#include "hostoptions.h"

#include "knownoptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A file the host is to write: it may exist (a writable file, pipe or
// device, but no folder), else its folder must exist and take new files.
bool isWritableFile(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (file.exists())
        return !file.isDir() && file.isWritable();
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

bool isPageAddress(const QString &text)
{
    const QUrl url = HostOptions::pageAddress(text);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("file"))
        return QFileInfo(url.toLocalFile()).isFile();
    if (scheme == QLatin1String("qrc"))
        return QFileInfo(QLatin1Char(':') + url.path()).isFile();
    return false;
}

// What to say of an address the host does not take: "localhost:8000" reads
// as an address of the scheme "localhost", so the hint names the http one.
QString pageAddressRefusal(const QString &text)
{
    QString refusal = QStringLiteral("an http, https, file or qrc address, nor a file that exists");
    static const QRegularExpression hostAndPath(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]+)?(/.*)?$"));
    if (!text.contains(QLatin1String("://")) && hostAndPath.match(text).hasMatch() &&
        (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(':'))))
        refusal += QStringLiteral(" (for a server, write http://%1)").arg(text);
    return refusal;
}

} // namespace

QUrl HostOptions::pageAddress(const QString &text)
{
    // An address names its scheme; anything else is the path of a file.
    const QUrl url(text, QUrl::StrictMode);
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("file"), QStringLiteral("qrc")};
    if (url.isValid() && schemes.contains(url.scheme()))
        return url;
    const QFileInfo file(QDir::current(), text);
    if (file.isFile())
        return QUrl::fromLocalFile(file.absoluteFilePath());
    return QUrl();
}

bool HostOptions::check(const QStringList &languages, QString *error) const
{
    if (!lang.isEmpty() && !languages.contains(lang)) {
        *error = KnownOptions::notWhatItTakes(QStringLiteral("lang"), lang,
                                              QStringLiteral("a UI language there is (%1)")
                                                  .arg(languages.join(QStringLiteral(", "))));
        return false;
    }
    if (!pageUrl.isEmpty() && !isPageAddress(pageUrl)) {
        *error = KnownOptions::notWhatItTakes(QStringLiteral("page-url"), pageUrl,
                                              pageAddressRefusal(pageUrl));
        return false;
    }
    if (!pluginDir.isEmpty() && !QFileInfo(pluginDir).isDir()) {
        *error = KnownOptions::notWhatItTakes(QStringLiteral("plugins"), pluginDir,
                                              QStringLiteral("a folder that exists"));
        return false;
    }
    if (!profileDir.isEmpty() && QFileInfo::exists(profileDir) && !QFileInfo(profileDir).isDir()) {
        *error = KnownOptions::notWhatItTakes(QStringLiteral("profile"), profileDir,
                                              QStringLiteral("a folder"));
        return false;
    }
    // The files the run writes; "-" is standard output.
    const struct
    {
        const char *name;
        const QString &file;
    } written[] = {{"events", eventsFile},
                   {"log", logFile},
                   {"screenshot", screenshotFile},
                   {"settings", settingsFile}};
    for (const auto &entry : written) {
        if (entry.file.isEmpty() ||
            (entry.file == QLatin1String("-") && qstrcmp(entry.name, "events") == 0))
            continue;
        if (!isWritableFile(entry.file)) {
            *error = KnownOptions::notWhatItTakes(
                QLatin1String(entry.name), entry.file,
                QStringLiteral("a file that can be written (in a folder that exists)"));
            return false;
        }
    }
    return true;
}
