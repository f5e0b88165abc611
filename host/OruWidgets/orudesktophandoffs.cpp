// The one pacer of hand-offs to the desktop's browser for all views of an application.
#include "orudesktophandoffs.h"

#include <QCoreApplication>

// Paces hand-offs on one clock, with three things remembered in the application's single record:
// the last hand-off, the last user input and the times of recent unasked hand-offs. take() checks
// the spacing first, then the quota for unasked ones, and records only what it lets through, so a
// refused try does not delay the next.
const int OruDesktopHandOffs::spacingMs;
const int OruDesktopHandOffs::userInputWindowMs;
const int OruDesktopHandOffs::unaskedPerMinute;
const int OruDesktopHandOffs::unaskedWindowMs;

OruDesktopHandOffs::OruDesktopHandOffs(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
}

OruDesktopHandOffs *OruDesktopHandOffs::forApplication()
{
    QCoreApplication *application = QCoreApplication::instance();
    auto *record = application->findChild<OruDesktopHandOffs *>(QString(),
                                                                Qt::FindDirectChildrenOnly);
    if (!record)
        record = new OruDesktopHandOffs(application);
    return record;
}

qint64 OruDesktopHandOffs::now() const
{
    return m_clock.elapsed();
}

void OruDesktopHandOffs::noteUserInput()
{
    m_lastUserInput = now();
}

bool OruDesktopHandOffs::userActedWithin(int ms) const
{
    return m_lastUserInput >= 0 && now() - m_lastUserInput <= ms;
}

bool OruDesktopHandOffs::take(QString *why)
{
    const qint64 at = now();
    if (m_lastHandOff >= 0 && at - m_lastHandOff < spacingMs) {
        *why =
            QStringLiteral("the last one went to the desktop less than %1 ms ago").arg(spacingMs);
        return false;
    }
    const bool asked = userActedWithin(userInputWindowMs);
    if (!asked) {
        // Times are appended in order, so dropping can stop at the first one still inside the
        // window. With entries at 0, 20000 and 40000, a try at 59999 is refused; one at 60000
        // drops the 0 and passes.
        while (!m_unasked.isEmpty() && at - m_unasked.first() >= unaskedWindowMs)
            m_unasked.removeFirst();
        if (m_unasked.size() >= unaskedPerMinute) {
            *why = QStringLiteral("%1 went without a click or key press within the last minute")
                       .arg(unaskedPerMinute);
            return false;
        }
        m_unasked.append(at);
    }
    m_lastHandOff = at;
    return true;
}

void OruDesktopHandOffs::forget()
{
    m_lastHandOff = -1;
    m_lastUserInput = -1;
    m_unasked.clear();
}
