// The cloud disk panel: the frameless, draggable window with a page per tab.
#include "clouddisktabwidget.h"

#include "clouddiskwidget.h"
#include "densitypixmap.h"
#include "coreengine.h"
#include "model.h"
#include "movable.h"
#include "orusettings.h"
#include "pagesignalrelay.h"
#include "pluginmanager.h"

#include <QBrush>
#include <QColor>
#include <QHideEvent>
#include <qdrawutil.h>
#include <QLocale>
#include <QMargins>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Width of the transparent band around the panel in which the shadow is drawn.
const int kShadowBand = 4;
const qreal kCornerRadius = 3.0;
const int kReloadBlockMs = 2000;

// A panel that is created but not shown loads its pages after this.
const int kFirstLoadFallbackMs = 300;
// A panel hidden this long gives its pages' renderers back; the environment
// variable sets another time (milliseconds), for a bench or a test that
// cannot wait ten minutes.
const int kHiddenDiscardMs = 10 * 60 * 1000;
const char kHiddenDiscardVariable[] = "CLOUDDISK_HIDDEN_DISCARD_MS";

int hiddenDiscardMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(kHiddenDiscardVariable, &ok);
    return ok && ms >= 0 ? ms : kHiddenDiscardMs;
}

// The buttons sit on the tab bar's row, right-aligned inside the shadow band:
// each offset is how far the button's right edge stays left of the panel's
// inner right edge.
const QSize kReloadBtnSize(80, 24);
const QSize kCloseBtnSize(24, 24);
// The close button takes 4 + 24 = 28 px from the inner right edge, so 36 leaves a gap of 8 px
// between the two buttons.
const int kReloadBtnRightOffset = 36;
const int kCloseBtnRightOffset = 4;

// Tab sizes: Chinese titles are shorter than the others.
const int kChineseTabWidth = 80;
const int kTabWidth = 135;
const int kTabHeight = 24;

const char kPanelFill[] = "#393b42";

const char kShadowImage[] = ":/SharingWidget/images/SharingWidget/shadow.png";

// %1 and %2 are the tab's width and height, filled in by initTabs. The rules name the indexes 0 to
// 2 one by one, so a fourth tab would need rules of its own.
const char kTabStyle[] =
    "QTabWidget:pane{background-color: #35363D; border: none;border-radius:3px;}"
    "QTabWidget::tab-bar{alignment:left;}"
    "QTabBar[currentIndex='0']:tab{background-color: #35363D; width: %1px; height: %2px; "
    "color: #cccccc; font-size: 12px; border-top-left-radius: 3px;border-top-right-radius: 0px;}"
    "QTabBar[currentIndex='1']:tab{background-color: #35363D; width: %1px; height: %2px; "
    "color: #cccccc; font-size: 12px; border-top-left-radius: 3px;border-top-right-radius: 0px;}"
    "QTabBar[currentIndex='2']:tab{background-color: #35363D; width: %1px; height: %2px; "
    "color: #cccccc; font-size: 12px; border-top-left-radius: 3px;border-top-right-radius: 0px;}"
    "QTabBar[currentIndex='0']:tab:selected{background-color: #3E414A; color: #30ba78; "
    "border-top-left-radius: 3px; border-top-right-radius: 0px;}"
    "QTabBar[currentIndex='1']:tab:selected{background-color: #3E414A; color: #30ba78; "
    "border-radius: 0px;}"
    "QTabBar[currentIndex='2']:tab:selected{background-color: #3E414A; color: #30ba78; "
    "border-radius: 0px;}";

// The selector has to match the object name set in initTabs; naming one object keeps the fill off
// the child widgets.
const char kContentStyle[] =
    "QWidget#clouddiskContentWidget{background-color: #35363D;border-radius: 3px;}";

const char kReloadBtnStyle[] =
    "QPushButton#reloadBtn {font-size:12px;border:none;color:#ccc;padding-left: 20px;"
    "background: url(:/clouddisk/images/reload.png) no-repeat left center;}"
    "QPushButton#reloadBtn:hover {color: #00bb75;"
    "background: url(:/clouddisk/images/reload-hover.png) no-repeat left center;}";

// The padding leaves a content box of exactly each image's own size (12 and
// 10 px, centred as before). Qt 5's icons count an @2x file's device pixels as
// its size: in a bigger box they would draw the @2x cross at twice the size.
const char kCloseBtnStyle[] =
    "QPushButton#closeBtn {border: none;padding: 6px;image: url(:/clouddisk/images/close.png);}"
    "QPushButton#closeBtn:hover {padding: 7px;image: url(:/clouddisk/images/close-hover.png);}";

// A teacher (on the main or a second device) sees the school's disk only when
// the lesson belongs to a school.
QVector<CLOUD_DISK_TYPE> tabTypesForLocalUser()
{
    const Model *model = Model::getInstance();
    const MessageProcessor::eIdentity role = model->getLocalRole()->role();
    const bool teacher = role == MessageProcessor::eIdentityTeacher ||
        role == MessageProcessor::eIdentityTeacherSecondDevice;
    if (teacher && model->getSchoolId() == 0)
        return QVector<CLOUD_DISK_TYPE>() << MY_CLOUD_DISK;
    // Other roles get both tabs even when the school id is 0. The company disk comes first and is
    // therefore the tab open at the start. LIBRARY_CLOUD_DISK is in neither list, so looking it up
    // gives -1.
    return QVector<CLOUD_DISK_TYPE>() << COMPANY_CLOUD_DISK << MY_CLOUD_DISK;
}

} // namespace

CloudDiskTabWidget::CloudDiskTabWidget(QWidget *parent)
    : QWidget(parent)
    , m_tabWidget(nullptr)
    , m_movable(nullptr)
    , m_reloadBtn(nullptr)
    , m_closeBtn(nullptr)
    , m_firstLoadFallback(new QTimer(this))
    , m_pageLoadsQueued(false)
    , m_hiddenDiscardTimer(new QTimer(this))
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAccessibleName(tr("Cloud disk"));

    m_cloudDiskTypes = tabTypesForLocalUser();
    initTabs();

    m_reloadBtn = new QPushButton(this);
    m_reloadBtn->setObjectName(QStringLiteral("reloadBtn"));
    m_reloadBtn->setFixedSize(kReloadBtnSize);
    m_reloadBtn->setText(tr("Reload"));
    m_reloadBtn->setAccessibleName(tr("Reload"));
    m_reloadBtn->show();
    m_reloadBtn->raise();
    m_reloadBtn->setStyleSheet(QLatin1String(kReloadBtnStyle));
    connect(m_reloadBtn, &QPushButton::clicked, this, &CloudDiskTabWidget::reloadBtnClickSlot);

    m_closeBtn = new QPushButton(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(kCloseBtnSize);
    // It shows only a cross: a screen reader needs the words.
    m_closeBtn->setAccessibleName(tr("Close cloud disk"));
    m_closeBtn->show();
    m_closeBtn->raise();
    m_closeBtn->setStyleSheet(QLatin1String(kCloseBtnStyle));
    // Hiding is the host's business: the panel only asks for it, from no
    // page (even while a page's request is being delivered).
    relayWithDisk(m_closeBtn, &QPushButton::clicked, this, &CloudDiskTabWidget::hideCloudDisk,
                  ExtensionSystem::PluginManager::getObject<CloudDiskEvents>(), [] { return 0; });

    connect(OruEngine::CoreEngine::instance(), &OruEngine::CoreEngine::signalRefreshCloudDisk, this,
            &CloudDiskTabWidget::refreshCloudDisk);

    // Work on the GUI thread before the panel's first frame is also the
    // engine's: its navigations would wait for it. The pages are asked for
    // their addresses at once, and the engine loads them once the panel has
    // painted, or after the fallback when the host does not show it.
    m_firstLoadFallback->setObjectName(QStringLiteral("firstLoadFallback"));
    m_firstLoadFallback->setSingleShot(true);
    m_firstLoadFallback->setInterval(kFirstLoadFallbackMs);
    connect(m_firstLoadFallback, &QTimer::timeout, this, &CloudDiskTabWidget::startPageLoads);
    m_firstLoadFallback->start();

    m_hiddenDiscardTimer->setObjectName(QStringLiteral("hiddenDiscard"));
    m_hiddenDiscardTimer->setSingleShot(true);
    m_hiddenDiscardTimer->setInterval(hiddenDiscardMs());
    connect(m_hiddenDiscardTimer, &QTimer::timeout, this, &CloudDiskTabWidget::discardHiddenPages);
}

void CloudDiskTabWidget::startPageLoads()
{
    m_firstLoadFallback->stop();
    m_pageLoadsQueued = true;
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        if (CloudDiskWidget *page = pageAt(i))
            page->setLoadsHeld(false);
    }
}

void CloudDiskTabWidget::discardHiddenPages()
{
    if (isVisible())
        return;
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        if (CloudDiskWidget *page = pageAt(i))
            page->discardPage();
    }
}

void CloudDiskTabWidget::loadCloudDiskPages()
{
    // Page i gets type i, the pairing initTabs created; the double bound keeps both lookups in
    // range.
    for (int i = 0; i < m_tabWidget->count() && i < m_cloudDiskTypes.size(); ++i) {
        if (CloudDiskWidget *page = pageAt(i))
            page->setCloudDiskType(m_cloudDiskTypes.at(i));
    }
}

void CloudDiskTabWidget::switchCloudDisk(CLOUD_DISK_TYPE type)
{
    // A type without a tab falls back to the first one. For a teacher without a school the list is
    // only MY_CLOUD_DISK, so asking for the company disk gives -1 and shows their own.
    const int index = m_cloudDiskTypes.indexOf(type);
    if (index < 0) {
        m_tabWidget->setCurrentIndex(0);
        return;
    }
    // An empty school disk is not worth showing; the page has already sent the
    // user to their own disk.
    if (type == COMPANY_CLOUD_DISK) {
        const CloudDiskWidget *page = pageAt(index);
        if (page && page->isFolderListEmpty())
            return;
    }
    m_tabWidget->setCurrentIndex(index);
}

void CloudDiskTabWidget::reloadClouddisk()
{
    // Acts on the visible page only, whereas refreshCloudDisk also reaches a page in a background
    // tab.
    if (CloudDiskWidget *page = currentPage())
        page->reloadClouddisk();
}

void CloudDiskTabWidget::refreshCloudDisk(CLOUD_DISK_TYPE type)
{
    // Unlike switchCloudDisk, a type without a tab is ignored here, and the current tab stays as
    // it is.
    const int index = m_cloudDiskTypes.indexOf(type);
    if (index < 0)
        return;
    if (CloudDiskWidget *page = pageAt(index))
        page->refreshWebpage();
}

void CloudDiskTabWidget::reloadBtnClickSlot()
{
    // Keeps impatient clicks from piling up reloads of the same page.
    m_reloadBtn->setEnabled(false);
    // The button comes back after the fixed time, whether or not the page has finished loading.
    // With the panel as context, the call is dropped if the panel is destroyed first.
    QTimer::singleShot(kReloadBlockMs, this, [this]() { m_reloadBtn->setEnabled(true); });

    if (CloudDiskWidget *page = currentPage()) {
        page->reloadClouddisk();
        page->startLoading();
    }
}

void CloudDiskTabWidget::showMyClouddisk()
{
    // Both type lists contain the user's own disk, so this finds a tab: index 1 next to the
    // company disk, index 0 alone.
    switchCloudDisk(MY_CLOUD_DISK);
}

void CloudDiskTabWidget::onTabCurrentChanged(int index)
{
    // The tab style sheet selects on this property; the style only re-reads it
    // after a fresh polish.
    QTabBar *tabBar = m_tabWidget->tabBar();
    // QTabBar has a currentIndex property of its own, so the text is converted to a number and
    // sets the index the bar already has, which emits no second change.
    tabBar->setProperty("currentIndex", QString::number(index));
    style()->unpolish(tabBar);
    style()->polish(tabBar);

    // The page now in front checks its loading state, as it does in showEvent when the whole panel
    // appears.
    if (CloudDiskWidget *page = currentPage())
        page->checkLoadFinish();
}

void CloudDiskTabWidget::onMouseMove(int dx, int dy)
{
    // The panel is a frameless window, so mapping the offset to the screen adds it to the window's
    // position: at (100, 50) a move by (5, -3) leads to (105, 47).
    move(mapToGlobal(QPoint(dx, dy)));
}

void CloudDiskTabWidget::paintEvent(QPaintEvent *event)
{
    // The painter must end before the base class paints on the same widget.
    {
        const QRect inner = rect().adjusted(kShadowBand, kShadowBand, -kShadowBand, -kShadowBand);
        QPainterPath path;
        path.addRoundedRect(QRectF(inner), kCornerRadius, kCornerRadius, Qt::AbsoluteSize);

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(path, QBrush(QColor(QLatin1String(kPanelFill))));

        const QPixmap shadow = densityPixmap(QString::fromLatin1(kShadowImage),
                                             devicePixelRatioF());
        if (!shadow.isNull()) {
            // The source margins count the image's own pixels.
            const QMargins band(kShadowBand, kShadowBand, kShadowBand, kShadowBand);
            const int scale = qRound(shadow.devicePixelRatioF());
            qDrawBorderPixmap(&painter, rect(), band, shadow, shadow.rect(), band * scale);
        }
    }
    QWidget::paintEvent(event);
    // After this frame, not inside it.
    if (!m_pageLoadsQueued) {
        m_pageLoadsQueued = true;
        QTimer::singleShot(0, this, &CloudDiskTabWidget::startPageLoads);
    }
}

void CloudDiskTabWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // topRight() is the last pixel inside, not one past it. In a panel 400 px wide it is (395, 4),
    // which puts the reload button at x = 395 - 116 = 279 and the close button at 395 - 28 = 367.
    const QPoint topRight =
        rect().adjusted(kShadowBand, kShadowBand, -kShadowBand, -kShadowBand).topRight();
    m_reloadBtn->move(topRight - QPoint(m_reloadBtn->width() + kReloadBtnRightOffset, 0));
    m_closeBtn->move(topRight - QPoint(m_closeBtn->width() + kCloseBtnRightOffset, 0));
}

void CloudDiskTabWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_hiddenDiscardTimer->stop();
    if (CloudDiskWidget *page = currentPage())
        page->checkLoadFinish();
}

void CloudDiskTabWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A short hide is left to the engine, which already throttles a hidden
    // page; a long one (most of a lesson) gives the renderers' memory back.
    // The engine discards pages from Qt 5.14 on; before, nothing changes.
    if (!event->spontaneous())
        m_hiddenDiscardTimer->start();
}

void CloudDiskTabWidget::initTabs()
{
    m_tabWidget = new QTabWidget(this);

    for (int i = 0; i < m_cloudDiskTypes.size(); ++i) {
        const CLOUD_DISK_TYPE type = m_cloudDiskTypes.at(i);
        CloudDiskWidget *page = new CloudDiskWidget(this);
        page->setLoadsHeld(true);
        relayPageSignals(page);
        if (type == COMPANY_CLOUD_DISK) {
            connect(page, &CloudDiskWidget::signalShowMyClouddisk, this,
                    &CloudDiskTabWidget::showMyClouddisk);
        }
        page->setDiskTitle(tabTitle(type));
        m_tabWidget->insertTab(i, page, tabTitle(type));
    }

    const bool chineseUi = OruSettings::instance()->getUiLocaleLang().language() ==
        QLocale::Chinese;
    const QSize tabSize(chineseUi ? kChineseTabWidth : kTabWidth, kTabHeight);

    connect(m_tabWidget, &QTabWidget::currentChanged, this,
            &CloudDiskTabWidget::onTabCurrentChanged);

    m_tabWidget->setStyleSheet(
        QString::fromLatin1(kTabStyle).arg(tabSize.width()).arg(tabSize.height()));

    QVBoxLayout *innerLayout = new QVBoxLayout;
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(0);
    innerLayout->addWidget(m_tabWidget);

    QWidget *content = new QWidget(this);
    content->setObjectName(QStringLiteral("clouddiskContentWidget"));
    content->setStyleSheet(QLatin1String(kContentStyle));
    content->setLayout(innerLayout);

    QVBoxLayout *outerLayout = new QVBoxLayout;
    outerLayout->setContentsMargins(kShadowBand, kShadowBand, kShadowBand, kShadowBand);
    outerLayout->setSpacing(0);
    outerLayout->addWidget(content);
    setLayout(outerLayout);

    // Dragging the tab bar moves the whole window.
    m_movable = new Movable(this, Movable::MoveBySignal);
    m_movable->setMoveTarget(m_tabWidget->tabBar());
    connect(m_movable, &Movable::signalMove, this, &CloudDiskTabWidget::onMouseMove);
}

void CloudDiskTabWidget::relayPageSignals(CloudDiskWidget *page)
{
    // Each request says which tab sent it on its way to the host.
    CloudDiskEvents *events = ExtensionSystem::PluginManager::getObject<CloudDiskEvents>();
    const auto diskOf = [page] {
        return int(page->cloudDiskType());
    };
    relayWithDisk(page, &CloudDiskWidget::pptShowRequested, this,
                  &CloudDiskTabWidget::pptShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::h5PptShowRequested, this,
                  &CloudDiskTabWidget::h5PptShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::pptV8ShowRequested, this,
                  &CloudDiskTabWidget::pptV8ShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::videoShowRequested, this,
                  &CloudDiskTabWidget::videoShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::audioShowRequested, this,
                  &CloudDiskTabWidget::audioShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::pdfShowRequested, this,
                  &CloudDiskTabWidget::pdfShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::textShowRequested, this,
                  &CloudDiskTabWidget::textShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::thirdPartyShowRequested, this,
                  &CloudDiskTabWidget::thirdPartyShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::edurlShowRequested, this,
                  &CloudDiskTabWidget::edurlShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::edbPathChanged, this, &CloudDiskTabWidget::edbPathChanged,
                  events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::edtShowRequested, this,
                  &CloudDiskTabWidget::edtShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::imageShowRequested, this,
                  &CloudDiskTabWidget::imageShowRequested, events, diskOf);
    relayWithDisk(page, &CloudDiskWidget::hideCloudDisk, this, &CloudDiskTabWidget::hideCloudDisk,
                  events, diskOf);
}

QString CloudDiskTabWidget::tabTitle(CLOUD_DISK_TYPE type) const
{
    switch (type) {
    case MY_CLOUD_DISK:
        return tr("My CloudDisk");
    case COMPANY_CLOUD_DISK:
        return tr("Company CloudDisk");
    case LIBRARY_CLOUD_DISK:
        return tr("Library");
    }
    // Reached only by a value outside the listed types; an empty title is the result.
    return QString();
}

CloudDiskWidget *CloudDiskTabWidget::currentPage() const
{
    // Null when there is no current tab, which is why callers test the result.
    return qobject_cast<CloudDiskWidget *>(m_tabWidget->currentWidget());
}

CloudDiskWidget *CloudDiskTabWidget::pageAt(int index) const
{
    // An index out of range also gives null, since QTabWidget::widget() returns null for it.
    return qobject_cast<CloudDiskWidget *>(m_tabWidget->widget(index));
}
