#include "orusettings.h"

#include "oruutilslog.h"
#include <QSettings>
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

OruSettings::OruSettings()
    : m_settings(new QSettings(configuredPath().isEmpty() ? defaultPath() : configuredPath(),
                               QSettings::IniFormat))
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
}

QString OruSettings::filePath() const
{
    return m_settings->fileName();
}

QVariant OruSettings::getSetting(const QString &key, const QVariant &defaultValue) const
{
    return m_settings->value(key, defaultValue);
}

void OruSettings::setSetting(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

void OruSettings::removeSetting(const QString &key)
{
    m_settings->remove(key);
}

void OruSettings::sync()
{
    m_settings->sync();
}

QLocale OruSettings::getUiLocaleLang() const
{
    const QString name = m_settings->value(QLatin1String(uiLanguageKey)).toString();
    return name.isEmpty() ? QLocale::system() : QLocale(name);
}

void OruSettings::setUiLocaleLang(const QLocale &locale)
{
    m_settings->setValue(QLatin1String(uiLanguageKey), locale.name());
}
