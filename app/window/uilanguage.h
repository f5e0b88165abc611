#ifndef UILANGUAGE_H
#define UILANGUAGE_H

#include <QObject>
#include <QString>
#include <QStringList>

class QTranslator;

// The host's interface language: stored in the host's settings, where the
// plugin reads it, and served to every translation context (the plugin's,
// the host libraries' and the host's own) by one installed translator.
class UiLanguage : public QObject
{
    Q_OBJECT
public:
    explicit UiLanguage(QObject *parent = nullptr);

    // Where the compiled translations are: HostPaths::translationsDir(),
    // unless another folder is set (a program that does not live in bin/).
    static QString translationsDir();
    static void setTranslationsDir(const QString &directory);
    // The languages there are: "en" (the source texts) and each one whose
    // translation is in translationsDir().
    static QStringList available();

    // "en" or an empty name: the source texts. Returns false when there is
    // no translation for the language (the source texts are used then).
    bool apply(const QString &name);
    QString current() const;

private:
    QTranslator *m_translator = nullptr;
    QString m_current;
};

#endif // UILANGUAGE_H
