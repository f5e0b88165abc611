// The plugin's cloud disk manager: makes the panel and passes its requests to the host.
#include "clouddiskwidgetmgr.h"

#include "clouddisklog.h"
#include "clouddisktabwidget.h"

// Holds at most one panel at a time: createCloudDisk builds it on first use and later only reloads
// its pages, and destroyCloudDisk lets go of it. The panel's signals are chained straight to the
// manager's own, so requests reach the host without any handling here.
CloudDiskWidgetMgr::CloudDiskWidgetMgr(QObject *parent)
    : ICloudDiskMgr(parent)
{ }

CloudDiskWidgetMgr::~CloudDiskWidgetMgr()
{
    // The deletion is deferred, so the panel can outlive the manager until the event loop runs;
    // its relays end with the manager.
    destroyCloudDisk();
}

// On a repeated call the parent argument is ignored and the existing panel is returned.
QWidget *CloudDiskWidgetMgr::createCloudDisk(QWidget *parent)
{
    if (m_cloudDisk.isNull()) {
        m_cloudDisk = new CloudDiskTabWidget(parent);
        m_cloudDisk->setObjectName(QStringLiteral("CloudDiscWidget"));
        // Connected only for a new panel; doing it on every call would deliver each request to the
        // host several times.
        relayPanelSignals(m_cloudDisk);
    } else {
        qCDebug(lcCloudDisk) << "** can not create cloud disk again !";
    }
    // A repeated create is how the host asks for fresh pages.
    m_cloudDisk->loadCloudDiskPages();
    return m_cloudDisk;
}

void CloudDiskWidgetMgr::destroyCloudDisk()
{
    if (m_cloudDisk.isNull())
        return;
    // The panel may be in the middle of delivering one of its signals.
    m_cloudDisk->deleteLater();
    // Cleared at once, so a create that comes before the deferred deletion builds a new panel
    // instead of returning the dying one.
    m_cloudDisk = nullptr;
}

QWidget *CloudDiskWidgetMgr::getCloudDisk()
{
    return m_cloudDisk;
}

void CloudDiskWidgetMgr::switchCloudDisk(CLOUD_DISK_TYPE type)
{
    // Without a panel the choice is dropped, not kept for a later create.
    if (!m_cloudDisk.isNull())
        m_cloudDisk->switchCloudDisk(type);
}

void CloudDiskWidgetMgr::relayPanelSignals(CloudDiskTabWidget *panel)
{
    // The host knows the slide requests under older names.
    connect(panel, &CloudDiskTabWidget::pptShowRequested, this,
            &CloudDiskWidgetMgr::pptShowWindowRequested);
    connect(panel, &CloudDiskTabWidget::h5PptShowRequested, this,
            &CloudDiskWidgetMgr::h5pptShowWindowRequested);
    connect(panel, &CloudDiskTabWidget::pptV8ShowRequested, this,
            &CloudDiskWidgetMgr::pptV8ShowWindowRequested);
    connect(panel, &CloudDiskTabWidget::videoShowRequested, this,
            &CloudDiskWidgetMgr::videoShowRequested);
    connect(panel, &CloudDiskTabWidget::audioShowRequested, this,
            &CloudDiskWidgetMgr::audioShowRequested);
    connect(panel, &CloudDiskTabWidget::pdfShowRequested, this,
            &CloudDiskWidgetMgr::pdfShowRequested);
    connect(panel, &CloudDiskTabWidget::textShowRequested, this,
            &CloudDiskWidgetMgr::textShowRequested);
    connect(panel, &CloudDiskTabWidget::thirdPartyShowRequested, this,
            &CloudDiskWidgetMgr::thirdPartyShowRequested);
    connect(panel, &CloudDiskTabWidget::edurlShowRequested, this,
            &CloudDiskWidgetMgr::edurlShowRequested);
    connect(panel, &CloudDiskTabWidget::edbPathChanged, this, &CloudDiskWidgetMgr::edbPathChanged);
    connect(panel, &CloudDiskTabWidget::edtShowRequested, this,
            &CloudDiskWidgetMgr::edtShowRequested);
    connect(panel, &CloudDiskTabWidget::imageShowRequested, this,
            &CloudDiskWidgetMgr::imageShowRequested);
    // Only passes the request on; the panel is not hidden here.
    connect(panel, &CloudDiskTabWidget::hideCloudDisk, this, &CloudDiskWidgetMgr::hideCloudDisk);
}
