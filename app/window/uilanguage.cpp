// The host's interface language, stored in its settings and served to every translation context.
#include "uilanguage.h"

#include "hostlogging.h"
#include "hostpaths.h"
#include "orusettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

// Applying a language stores its locale in the settings first, then swaps the one installed
// translator. The list of languages and the loading both look in translationsDir(), whose override
// is shared by the whole process, so a folder set after apply() counts only from the next call.
UiLanguage::UiLanguage(QObject *parent)
    : QObject(parent)
{ }

namespace {
// Returned by reference, so the setter writes the same string the getter reads; while it is empty,
// the HostPaths folder is used.
QString &chosenTranslationsDir()
{
    static QString directory;
    return directory;
}
} // namespace

QString UiLanguage::translationsDir()
{
    if (!chosenTranslationsDir().isEmpty())
        return chosenTranslationsDir();
    return HostPaths::translationsDir();
}

void UiLanguage::setTranslationsDir(const QString &directory)
{
    chosenTranslationsDir() = directory;
}

QStringList UiLanguage::available()
{
    const QString prefix = QStringLiteral("classroom_");
    QStringList names{QStringLiteral("en")};
    const QStringList files = QDir(translationsDir())
                                  .entryList({prefix + QLatin1String("*.qm")}, QDir::Files,
                                             QDir::Name);
    // Cuts off the prefix and the three characters of ".qm": "classroom_de.qm" has 15 characters,
    // 15 - 10 - 3 leaves 2, "de".
    for (const QString &file : files)
        names << file.mid(prefix.size(), file.size() - prefix.size() - 3);
    return names;
}

bool UiLanguage::apply(const QString &name)
{
    const QLocale locale(name.isEmpty() ? QStringLiteral("en") : name);
    OruSettings::instance()->setUiLocaleLang(locale);
    // Kept as given, before the translation is looked for, so current() returns this name even
    // when apply() returns false.
    m_current = name;

    // Has to come before the return for English, or the former language would stay on screen.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
        m_translator = nullptr;
    }
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return true;
    auto *translator = new QTranslator(this);
    if (!translator->load(locale, QStringLiteral("classroom"), QStringLiteral("_"),
                          translationsDir())) {
        delete translator;
        qCWarning(lcHost).noquote()
            << "no translation for the UI language" << name << "in" << translationsDir();
        return false;
    }
    QCoreApplication::installTranslator(translator);
    m_translator = translator;
    return true;
}

QString UiLanguage::current() const
{
    return m_current;
}
