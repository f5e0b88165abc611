#ifndef PANELHOST_H
#define PANELHOST_H

#include "clouddisktype.h"

#include <QList>
#include <QObject>
#include <QPointer>

class EventLog;
class ICloudDiskMgr;
class OruWebView;
class QWidget;

// Drives the cloud disk panel through the manager's four operations: gets
// it, places and shows it, hides it on request, and watches its pages (their
// titles, console lines and loading) for the event log.
class PanelHost : public QObject
{
    Q_OBJECT
public:
    PanelHost(ICloudDiskMgr *manager, QWidget *window, EventLog *log, QObject *parent = nullptr);

    QWidget *panel() const;
    // Every page of the current panel has finished loading.
    bool allPagesLoaded() const;

public slots:
    void open();
    void switchTo(CLOUD_DISK_TYPE type);
    void drop();
    void hide();

signals:
    void pageTitleChanged(const QString &title);
    void pagesLoaded();

private:
    void placePanel();
    void watchPages();
    void watchTabs();
    void recordPanel();
    void onPageLoadFinished();

    ICloudDiskMgr *m_manager;
    QWidget *m_window;
    EventLog *m_log;
    QPointer<QWidget> m_panel;
    QList<QPointer<OruWebView>> m_views;
    bool m_placed = false;
};

#endif // PANELHOST_H
