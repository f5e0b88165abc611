#ifndef ORUSETTINGS_H
#define ORUSETTINGS_H

#include <QHash>
#include <QLocale>
#include <QString>
#include <QVariant>

class QSettings;
class QTemporaryDir;

// The host's settings, an INI file. The host may choose the file with
// setFilePath() before the first use; otherwise the platform's config
// location is used. A file that is no regular file or is larger than
// maxFileBytes is not read: the host runs on the defaults, and what it sets
// lasts only for the run. A value read once is answered from memory until
// the next set, remove or sync, which is when QSettings itself could
// answer otherwise.
class OruSettings
{
public:
    static const qint64 maxFileBytes = 1024 * 1024;

    static OruSettings *instance();

    // Takes effect only before the first instance() call that opens the file.
    static void setFilePath(const QString &path);
    QString filePath() const;

    QVariant getSetting(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setSetting(const QString &key, const QVariant &value);
    void removeSetting(const QString &key);
    void sync();

    // The host's interface language, kept under "General/UiLanguage".
    QLocale getUiLocaleLang() const;
    void setUiLocaleLang(const QLocale &locale);

private:
    OruSettings();
    ~OruSettings();
    OruSettings(const OruSettings &) = delete;
    OruSettings &operator=(const OruSettings &) = delete;

    // A key's stored value as last read, or none stored.
    struct Known
    {
        bool stored = false;
        QVariant value;
    };

    // Where the settings of a run on the defaults go.
    QTemporaryDir *m_scratch = nullptr;
    QSettings *m_settings;
    // The cloud disk reads its policy at every request of a page, and
    // QSettings' own look-up (its lock, the key's normalising) is the
    // larger part of that.
    mutable QHash<QString, Known> m_known;
};

#endif // ORUSETTINGS_H
