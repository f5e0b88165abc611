#ifndef PANELHOST_H
#define PANELHOST_H

#include "clouddisktype.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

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
    // The current panel's pages, those not loaded, and those whose load has
    // neither finished nor failed.
    int pageCount() const;
    int pagesNotLoaded() const;
    int pagesLoading() const;

public slots:
    void open();
    void switchTo(CLOUD_DISK_TYPE type);
    void drop();
    void hide();

signals:
    void pageTitleChanged(const QString &title);
    void pagesLoaded();
    // Every page has finished loading or failed to load.
    void pagesSettled();

private:
    void placePanel();
    void watchPages();
    void watchTabs();
    void recordPanel();
    void onPageLoadFinished();
    // Files of the page's document that did not load, as resourceFailed lines.
    void collectResourceFailures(OruWebView *view);
    void recordResourceFailures(OruWebView *view, const QVariantList &entries);
    // The server has told the status of every missing file of the view's
    // page, or was waited for long enough.
    void resourcesChecked(OruWebView *view);
    // The disk type of the tab that shows the view, 0 where it is not known.
    int diskOf(const OruWebView *view) const;

    ICloudDiskMgr *m_manager;
    QWidget *m_window;
    EventLog *m_log;
    QPointer<QWidget> m_panel;
    QList<QPointer<OruWebView>> m_views;
    // The views whose current load has neither finished nor failed.
    QList<QPointer<OruWebView>> m_loading;
    // The views whose load has finished while the server has still to tell
    // the status of a missing file of their page.
    QList<QPointer<OruWebView>> m_checking;
    bool m_placed = false;
    // The disk each page address was asked for; a view is known by the
    // address it was told to load, which its page cannot change.
    QHash<QUrl, int> m_diskOfAddress;
};

#endif // PANELHOST_H
