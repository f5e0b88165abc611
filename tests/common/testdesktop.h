#ifndef TESTDESKTOP_H
#define TESTDESKTOP_H

#include <QList>
#include <QObject>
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

} // namespace TestDesktop

#endif // TESTDESKTOP_H
