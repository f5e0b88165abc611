#ifndef TESTDESKTOP_H
#define TESTDESKTOP_H

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace TestDesktop {

// While it lives, takes the links that the desktop would open for the given
// schemes (QDesktopServices::openUrl), so that nothing leaves the test.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    explicit LinkCatcher(const QStringList &schemes, QObject *parent = nullptr);
    ~LinkCatcher() override;

    QList<QUrl> links;

signals:
    void opened(const QUrl &url);

public slots:
    void openUrl(const QUrl &url);

private:
    QStringList m_schemes;
};

// Puts an xdg-open into dir and dir first in PATH: it starts nothing and
// only appends each address it is given to dir/logName, one a line. Whatever
// Qt or the web engine hands to the system's opener, past any handler of the
// test's own, ends there.
bool installRecordingOpener(const QString &dir, const QString &logName);

} // namespace TestDesktop

#endif // TESTDESKTOP_H
