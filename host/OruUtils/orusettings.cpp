// The host's settings file.
#include "orusettings.h"

#include "oruutilslog.h"
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QStandardPaths>

namespace {

const char uiLanguageKey[] = "General/UiLanguage";

QString &configuredPath()
{
    static QString path;
    return path;
}

bool &opened()
{
    static bool isOpen = false;
    return isOpen;
}

QString statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::AccessError:
        return QStringLiteral("AccessError (the file cannot be read)");
    case QSettings::FormatError:
        return QStringLiteral("FormatError (the file is no valid INI file)");
    case QSettings::NoError:
        break;
    }
    return QStringLiteral("NoError");
}

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
        QStringLiteral("/settings.ini");
}

} // namespace

OruSettings *OruSettings::instance()
{
    static OruSettings settings;
    return &settings;
}

void OruSettings::setFilePath(const QString &path)
{
    if (opened()) {
        qCWarning(lcUtils) << "the settings file is already open; keeping"
                           << instance()->filePath();
        return;
    }
    configuredPath() = path;
}

namespace {

// Why a settings file is not to be read, or an empty text. A FIFO or a
// device would block the read or never end; a huge file costs memory and time
// in the INI parser.
QString refusalReason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    // (A directory blocks nothing; QSettings reports it as unreadable.)
    if (!info.isFile() && !info.isDir())
        return QStringLiteral("it is no regular file");
    if (info.size() > OruSettings::maxFileBytes) {
        return QStringLiteral("it has %1 bytes, more than %2")
            .arg(info.size())
            .arg(OruSettings::maxFileBytes);
    }
    return QString();
}

QSettings *openSettings(QTemporaryDir **scratch)
{
    const QString path = configuredPath().isEmpty() ? defaultPath() : configuredPath();
    const QString refusal = refusalReason(path);
    if (refusal.isEmpty())
        return new QSettings(path, QSettings::IniFormat);
    qCWarning(lcUtils).noquote() << "not reading the settings file" << path << "-" << refusal
                                 << "- using the defaults for this run";
    *scratch = new QTemporaryDir;
    return new QSettings((*scratch)->filePath(QStringLiteral("settings.ini")),
                         QSettings::IniFormat);
}

} // namespace

const qint64 OruSettings::maxFileBytes;

OruSettings::OruSettings()
    : m_settings(openSettings(&m_scratch))
{
    opened() = true;
    // QSettings reads the file when it opens it and then quietly answers with
    // the defaults; the host would lose its stored choices without a word.
    const QSettings::Status status = m_settings->status();
    if (status != QSettings::NoError) {
        qCWarning(lcUtils).noquote() << "cannot read the settings file" << m_settings->fileName()
                                     << "-" << statusText(status) << "- using no stored values";
    }
}

OruSettings::~OruSettings()
{
    m_settings->sync();
    delete m_settings;
    delete m_scratch;
}

QString OruSettings::filePath() const
{
    return m_settings->fileName();
}

QVariant OruSettings::getSetting(const QString &key, const QVariant &defaultValue) const
{
    const auto known = m_known.constFind(key);
    if (known != m_known.constEnd())
        return known->stored ? known->value : defaultValue;
    Known read;
    read.stored = m_settings->contains(key);
    if (read.stored)
        read.value = m_settings->value(key);
    m_known.insert(key, read);
    return read.stored ? read.value : defaultValue;
}

// A key may name a group, and two spellings one key ("a//b", "/a/b"): every
// value read is forgotten.
void OruSettings::setSetting(const QString &key, const QVariant &value)
{
    m_known.clear();
    m_settings->setValue(key, value);
}

void OruSettings::removeSetting(const QString &key)
{
    m_known.clear();
    m_settings->remove(key);
}

// Another program's changes to the file come in here.
void OruSettings::sync()
{
    m_known.clear();
    m_settings->sync();
}

QLocale OruSettings::getUiLocaleLang() const
{
    const QString name = getSetting(QLatin1String(uiLanguageKey)).toString();
    return name.isEmpty() ? QLocale::system() : QLocale(name);
}

void OruSettings::setUiLocaleLang(const QLocale &locale)
{
    setSetting(QLatin1String(uiLanguageKey), locale.name());
}
