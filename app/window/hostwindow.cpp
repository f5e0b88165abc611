// The host's main window: the received events and the controls that drive the classroom and the
// panel.
#include "hostwindow.h"
#include "ui_hostwindow.h"

#include "eventsummary.h"
#include "localclock.h"
#include "receivedevents.h"

#include "coreengine.h"
#include "model.h"
#include "orusettings.h"
#include "panelhost.h"
#include "uilanguage.h"

#include <QEvent>
#include <QRegularExpressionValidator>

namespace {

// syncControls() reads the policy under this key and applyPolicy() writes or removes it there, so
// both must keep using the same one.
const char kPolicyKey[] = "Courseware/ClouddiskPolicy";

} // namespace

// The order matters: setupUi() creates the widgets, setUpControls() gives the items the values
// that syncControls() looks up, and the handlers are connected last, so that filling the form
// changes nothing in the model.
HostWindow::HostWindow(UiLanguage *language, QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::HostWindow)
    , m_language(language)
    , m_received(new ReceivedEvents(this))
{
    m_ui->setupUi(this);
    setUpControls();
    syncControls();
    connectControls();
}

// Defined here, where ui_hostwindow.h makes Ui::HostWindow complete; the header only declares it,
// and the unique_ptr could not delete it there.
HostWindow::~HostWindow() = default;

// The window doesn't own the panel host. The panel buttons read this pointer at each click and do
// nothing while it is null, so it may be set after construction.
void HostWindow::setPanelHost(PanelHost *panelHost)
{
    m_panelHost = panelHost;
}

// What the form cannot hold: the items' values, the school id's check and
// the list's model.
void HostWindow::setUpControls()
{
    // Matched to the form's items by position: the fifth item (index 4) gets 128. Reordering the
    // items in the form means reordering this list too.
    const QList<int> roles = {0, 1, 2, 3, 128, 129};
    for (int i = 0; i < roles.size(); ++i)
        m_ui->roleBox->setItemData(i, roles.at(i));
    // Starts at 1 so that item 0 keeps no value: applyPolicy() reads that as empty text and
    // removes the setting.
    for (int i = 1; i < m_ui->policyBox->count(); ++i)
        m_ui->policyBox->setItemData(i, m_ui->policyBox->itemText(i));
    m_ui->languageBox->setItemData(0, QStringLiteral("en"));
    m_ui->languageBox->setItemData(1, QStringLiteral("zh_CN"));
    m_ui->schoolIdEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,20}")), m_ui->schoolIdEdit));
    m_ui->receivedList->setModel(m_received);
    connect(m_received, &ReceivedEvents::batchAdded, m_ui->receivedList,
            &QAbstractItemView::scrollToBottom);
    // Counts batches for listPainted(), which compares this number with the one noted at the last
    // paint.
    connect(m_received, &ReceivedEvents::batchAdded, this, [this] { ++m_batches; });
    // A scroll area's contents are painted on its viewport, so a filter on the list itself would
    // miss those paints.
    m_ui->receivedList->viewport()->installEventFilter(this);
}

void HostWindow::showQueuedEvents()
{
    m_received->flush();
}

// With three batches added and the last paint made after the second, this stays false until the
// viewport paints again, even though nothing is queued.
bool HostWindow::listPainted() const
{
    return m_received->queuedCount() == 0 && m_paintedBatches == m_batches;
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_ui->receivedList->viewport())
        m_paintedBatches = m_batches;
    return QWidget::eventFilter(watched, event);
}

// Each blocker lasts until the function returns, so values copied from the model don't come back
// through the handlers as if the user had changed them.
void HostWindow::syncControls()
{
    Model *model = Model::getInstance();
    const QSignalBlocker roleBlocker(m_ui->roleBox);
    const int roleIndex = m_ui->roleBox->findData(int(model->getLocalRole()->role()));
    // A role without an item, say 7, is added with its number as text and value, then selected as
    // the last item; the next call finds it and adds no duplicate.
    if (roleIndex < 0)
        m_ui->roleBox->addItem(QString::number(int(model->getLocalRole()->role())),
                               int(model->getLocalRole()->role()));
    m_ui->roleBox->setCurrentIndex(roleIndex >= 0 ? roleIndex : m_ui->roleBox->count() - 1);
    const QSignalBlocker schoolBlocker(m_ui->schoolIdEdit);
    m_ui->schoolIdEdit->setText(QString::number(model->getSchoolId()));
    const QSignalBlocker typeBlocker(m_ui->classroomTypeBox);
    m_ui->classroomTypeBox->setValue(model->getClassroomState()->getType());
    const QSignalBlocker masterBlocker(m_ui->masterClassroomCheck);
    m_ui->masterClassroomCheck->setChecked(model->getClassroomState()->isMasterClassroom());
    const QSignalBlocker policyBlocker(m_ui->policyBox);
    const QString policy =
        OruSettings::instance()->getSetting(QLatin1String(kPolicyKey)).toString();
    // No stored policy means item 0. A stored one that isn't listed gets its own item, so that the
    // box doesn't show a different policy.
    int policyIndex = policy.isEmpty() ? 0 : m_ui->policyBox->findData(policy);
    if (policyIndex < 0) {
        m_ui->policyBox->addItem(policy, policy);
        policyIndex = m_ui->policyBox->count() - 1;
    }
    m_ui->policyBox->setCurrentIndex(policyIndex);
    const QSignalBlocker languageBlocker(m_ui->languageBox);
    const int languageIndex = m_ui->languageBox->findData(m_language->current());
    m_ui->languageBox->setCurrentIndex(languageIndex >= 0 ? languageIndex : 0);
}

// To be called once: a second call would connect every handler again, and one click would then act
// twice.
void HostWindow::connectControls()
{
    Model *model = Model::getInstance();
    OruEngine::CoreEngine *engine = OruEngine::CoreEngine::instance();
    connect(m_ui->roleBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, model](int index) {
                model->setLocalRole(
                    MessageProcessor::eIdentity(m_ui->roleBox->itemData(index).toInt()));
            });
    // textEdited comes only from the user's typing, not from setText(). A cleared field gives 0.
    connect(m_ui->schoolIdEdit, &QLineEdit::textEdited, this,
            [model](const QString &text) { model->setSchoolId(text.toULongLong()); });
    connect(m_ui->classroomTypeBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [model](int type) { model->setClassroomType(type); });
    connect(m_ui->masterClassroomCheck, &QCheckBox::toggled, this,
            [model](bool master) { model->setMasterClassroom(master); });
    connect(m_ui->policyBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &HostWindow::applyPolicy);
    connect(
        m_ui->languageBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { m_language->apply(m_ui->languageBox->itemData(index).toString()); });

    connect(m_ui->breakdownButton, &QPushButton::clicked, engine,
            &OruEngine::CoreEngine::raiseBasicBreakdown);
    connect(m_ui->reconnectedButton, &QPushButton::clicked, engine,
            &OruEngine::CoreEngine::raiseBasicReconnected);
    connect(m_ui->refreshMyButton, &QPushButton::clicked, engine,
            [engine] { engine->raiseRefreshCloudDisk(MY_CLOUD_DISK); });
    connect(m_ui->refreshCompanyButton, &QPushButton::clicked, engine,
            [engine] { engine->raiseRefreshCloudDisk(COMPANY_CLOUD_DISK); });

    connect(m_ui->openButton, &QPushButton::clicked, this, [this] {
        if (m_panelHost)
            m_panelHost->open();
    });
    connect(m_ui->switchMyButton, &QPushButton::clicked, this, [this] {
        if (m_panelHost)
            m_panelHost->switchTo(MY_CLOUD_DISK);
    });
    connect(m_ui->switchCompanyButton, &QPushButton::clicked, this, [this] {
        if (m_panelHost)
            m_panelHost->switchTo(COMPANY_CLOUD_DISK);
    });
    connect(m_ui->dropButton, &QPushButton::clicked, this, [this] {
        if (m_panelHost)
            m_panelHost->drop();
    });
}

void HostWindow::applyPolicy()
{
    OruSettings *settings = OruSettings::instance();
    const QString policy = m_ui->policyBox->currentData().toString();
    if (policy.isEmpty())
        settings->removeSetting(QLatin1String(kPolicyKey));
    else
        settings->setSetting(QLatin1String(kPolicyKey), policy);
    settings->sync();
}

void HostWindow::changeEvent(QEvent *event)
{
    // Only the form's texts are set again; the item values stay, which is why lookups and handlers
    // use those and not the shown text.
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

void HostWindow::addEvent(const QJsonObject &event)
{
    addSummary(EventSummary::summary(event));
}

const QString &HostWindow::timeNow()
{
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    // Compared with != so that a clock set back also renews the text. The start value of -1 makes
    // the first call fill it.
    if (second != m_timeSecond) {
        m_timeSecond = second;
        m_time = LocalClock::timeOfDay();
    }
    return m_time;
}

void HostWindow::addSummary(const QString &summary)
{
    m_received->append(timeNow(), summary);
}

void HostWindow::addSignal(const ShownSignal &signal)
{
    m_received->append(timeNow(), signal);
}
