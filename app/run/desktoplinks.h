#ifndef DESKTOPLINKS_H
#define DESKTOPLINKS_H

#include <QObject>
#include <QUrl>

class EventLog;

// Sees every http(s) link that is handed to the desktop (QDesktopServices),
// whoever hands it over, and records it. In a scripted run no browser is
// started; otherwise the link goes on to the desktop's browser.
class DesktopLinks : public QObject
{
    Q_OBJECT
public:
    DesktopLinks(EventLog *log, bool startBrowser, QObject *parent = nullptr);
    ~DesktopLinks() override;

public slots:
    void openUrl(const QUrl &url);

private:
    void install();
    void uninstall();

    EventLog *m_log;
    bool m_startBrowser;
};

#endif // DESKTOPLINKS_H
