/*
 * Shows the host's control window: its controls change the classroom state, the settings and the
 * language, its buttons act on the core engine and the panel, and a list shows the events handed
 * to it. The constructor creates the controls without texts, lets retranslate() fill them in,
 * copies the current state into them and connects them last, so that setting them up changes
 * nothing in the model. From then on a change goes from the control straight to Model, OruSettings
 * or UiLanguage. Events take the other way: addEvent() turns each into one line through summary()
 * and adds it to the list.
 */
#include "hostwindow.h"

#include "coreengine.h"
#include "model.h"
#include "orusettings.h"
#include "panelhost.h"
#include "uilanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Read by syncControls() and written by applyPolicy(); both have to use the same key.
const char kPolicyKey[] = "Courseware/ClouddiskPolicy";
const int kShownTextLength = 90;

// Cuts a text of more than 90 characters to its first 60 and adds its full length: 200 characters
// become the first 60 and "… (200 characters)", 78 in all. A text of exactly 90 stays whole.
QString shortened(const QString &text)
{
    if (text.size() <= kShownTextLength)
        return text;
    // arg() works on the literal alone, before the two are joined, so a "%1" in the text itself is
    // left as it is.
    return text.left(kShownTextLength - 30) + QStringLiteral("… (%1 characters)").arg(text.size());
}

// Calls itself for the items of an array, so nested arrays and long texts within them are shown by
// the same rules. Null and objects give an empty text.
QString shownValue(const QJsonValue &value)
{
    if (value.isString())
        return QLatin1Char('"') + shortened(value.toString()) + QLatin1Char('"');
    if (value.isArray()) {
        // Two numbers are taken for a width and a height: [640, 480] is shown as 640×480, while
        // [1, 2, 3] keeps its brackets.
        const QJsonArray array = value.toArray();
        if (array.size() == 2 && array.at(0).isDouble() && array.at(1).isDouble())
            return QStringLiteral("%1×%2").arg(array.at(0).toInt()).arg(array.at(1).toInt());
        QStringList items;
        for (const QJsonValue &item : array)
            items.append(shownValue(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble());
    return QString();
}

QString shownArgs(const QJsonValue &args)
{
    QStringList items;
    // toArray() gives an empty array for a missing or different value, so a signal without
    // arguments ends in "()".
    const QJsonArray array = args.toArray();
    for (const QJsonValue &item : array)
        items.append(shownValue(item));
    return QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

HostWindow::HostWindow(UiLanguage *language, QWidget *parent)
    : QWidget(parent)
    , m_language(language)
{
    // The order matters: the later steps use the controls that buildUi() creates, and
    // syncControls() comes after retranslate(), which names the items by their index.
    buildUi();
    nameControls();
    retranslate();
    syncControls();
    connectControls();
    resize(660, 720);
}

// Can be called after the buttons are connected, as their lambdas read the member at each click.
// With a null pointer the four panel buttons do nothing.
void HostWindow::setPanelHost(PanelHost *panelHost)
{
    m_panelHost = panelHost;
}

// Tests and scripts find the controls by these names.
void HostWindow::nameControls()
{
    // These names stay the same in every language, unlike the texts that retranslate() sets.
    m_role->setObjectName(QStringLiteral("roleBox"));
    m_schoolId->setObjectName(QStringLiteral("schoolIdEdit"));
    m_classroomType->setObjectName(QStringLiteral("classroomTypeBox"));
    m_master->setObjectName(QStringLiteral("masterClassroomCheck"));
    m_policy->setObjectName(QStringLiteral("policyBox"));
    m_languageBox->setObjectName(QStringLiteral("languageBox"));
    m_breakdown->setObjectName(QStringLiteral("breakdownButton"));
    m_reconnected->setObjectName(QStringLiteral("reconnectedButton"));
    m_refreshMy->setObjectName(QStringLiteral("refreshMyButton"));
    m_refreshCompany->setObjectName(QStringLiteral("refreshCompanyButton"));
    m_open->setObjectName(QStringLiteral("openButton"));
    m_switchMy->setObjectName(QStringLiteral("switchMyButton"));
    m_switchCompany->setObjectName(QStringLiteral("switchCompanyButton"));
    m_drop->setObjectName(QStringLiteral("dropButton"));
    m_received->setObjectName(QStringLiteral("receivedList"));
}

// Creates and lays out the controls only. Nothing is connected yet, so the first item added to a
// box, which becomes its current one, is not taken for a choice of the user.
void HostWindow::buildUi()
{
    m_classroomBox = new QGroupBox(this);
    m_roleLabel = new QLabel(m_classroomBox);
    m_role = new QComboBox(m_classroomBox);
    // Must keep the order of roleNames in retranslate(), which sets the texts by index. The role's
    // number is stored as the item's data: the item at index 4 holds 128.
    const QList<int> roles = {0, 1, 2, 3, 128, 129};
    for (int role : roles)
        m_role->addItem(QString(), role);
    m_schoolLabel = new QLabel(m_classroomBox);
    m_schoolId = new QLineEdit(m_classroomBox);
    // Twenty digits are the length of the largest unsigned 64-bit number, 18446744073709551615.
    m_schoolId->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,20}")), m_schoolId));
    m_typeLabel = new QLabel(m_classroomBox);
    m_classroomType = new QSpinBox(m_classroomBox);
    m_classroomType->setRange(-1, 1000);
    m_master = new QCheckBox(m_classroomBox);
    m_policyLabel = new QLabel(m_classroomBox);
    m_policy = new QComboBox(m_classroomBox);
    // Has to stay the first item: retranslate() writes its text at index 0 and syncControls()
    // selects index 0 for an empty policy. It carries no data, which applyPolicy() reads as an
    // empty text.
    m_policy->addItem(QString()); // nothing stored
    // The name is both text and data, as it is stored in the settings just as it stands and is not
    // translated.
    for (const char *policy : {"AlwaysClose", "AlwaysStay", "HoldAltToClose", "HoldAltToStay"})
        m_policy->addItem(QLatin1String(policy), QLatin1String(policy));
    m_languageLabel = new QLabel(m_classroomBox);
    m_languageBox = new QComboBox(m_classroomBox);
    // Each language is written in its own script whatever the UI language is; the data is the name
    // that UiLanguage works with.
    m_languageBox->addItem(QStringLiteral("English"), QStringLiteral("en"));
    m_languageBox->addItem(QStringLiteral("中文 (zh_CN)"), QStringLiteral("zh_CN"));
    m_nextOpenHint = new QLabel(m_classroomBox);
    m_nextOpenHint->setWordWrap(true);
    m_nextOpenHint->setStyleSheet(QStringLiteral("color: #8a6d00;"));

    auto *grid = new QGridLayout(m_classroomBox);
    grid->addWidget(m_roleLabel, 0, 0);
    grid->addWidget(m_role, 0, 1);
    grid->addWidget(m_schoolLabel, 0, 2);
    grid->addWidget(m_schoolId, 0, 3);
    grid->addWidget(m_typeLabel, 1, 0);
    grid->addWidget(m_classroomType, 1, 1);
    // Spans the last two of the grid's four columns, since a check box brings its own label.
    grid->addWidget(m_master, 1, 2, 1, 2);
    grid->addWidget(m_policyLabel, 2, 0);
    grid->addWidget(m_policy, 2, 1);
    grid->addWidget(m_languageLabel, 2, 2);
    grid->addWidget(m_languageBox, 2, 3);
    grid->addWidget(m_nextOpenHint, 3, 0, 1, 4);

    m_engineBox = new QGroupBox(this);
    m_breakdown = new QPushButton(m_engineBox);
    m_reconnected = new QPushButton(m_engineBox);
    m_refreshMy = new QPushButton(m_engineBox);
    m_refreshCompany = new QPushButton(m_engineBox);
    auto *engineRow = new QHBoxLayout(m_engineBox);
    for (QPushButton *button : {m_breakdown, m_reconnected, m_refreshMy, m_refreshCompany})
        engineRow->addWidget(button);

    m_panelBox = new QGroupBox(this);
    m_open = new QPushButton(m_panelBox);
    m_open->setDefault(true);
    m_switchMy = new QPushButton(m_panelBox);
    m_switchCompany = new QPushButton(m_panelBox);
    m_drop = new QPushButton(m_panelBox);
    auto *panelRow = new QHBoxLayout(m_panelBox);
    for (QPushButton *button : {m_open, m_switchMy, m_switchCompany, m_drop})
        panelRow->addWidget(button);

    m_receivedLabel = new QLabel(this);
    m_received = new QListWidget(this);
    // Lets the view measure one row and use that size for all, which keeps the layout cheap as the
    // list grows.
    m_received->setUniformItemSizes(true);
    m_received->setStyleSheet(QStringLiteral("font-family: monospace;"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panelBox);
    layout->addWidget(m_classroomBox);
    layout->addWidget(m_engineBox);
    layout->addWidget(m_receivedLabel);
    // The only part with a stretch factor, so the list takes the height that is left over.
    layout->addWidget(m_received, 1);
}

// Sets texts only and leaves choices and item data alone, so it can run again at each change of
// language. A text missing here would stay empty, as buildUi() sets hardly any.
void HostWindow::retranslate()
{
    setWindowTitle(tr("Classroom host"));
    m_classroomBox->setTitle(tr("Classroom"));
    m_roleLabel->setText(tr("Local role"));
    const QStringList roleNames = {tr("0 Student"),         tr("1 Teacher"),
                                   tr("2 Assistant"),       tr("3 Auditor"),
                                   tr("128 Second device"), tr("129 Teacher, second device")};
    // Goes over the six fixed roles; an item that syncControls() added behind them keeps its plain
    // number.
    for (int i = 0; i < roleNames.size(); ++i)
        m_role->setItemText(i, roleNames.at(i));
    m_schoolLabel->setText(tr("School id"));
    m_typeLabel->setText(tr("Classroom type"));
    m_master->setText(tr("Master classroom (double teacher)"));
    m_policyLabel->setText(tr("Close policy"));
    m_policy->setItemText(0, tr("(none stored)"));
    m_languageLabel->setText(tr("UI language"));
    m_nextOpenHint->setText(tr("Role, school id and UI language are read when the panel is built: "
                               "they apply at the next Open after a Drop."));
    m_engineBox->setTitle(tr("Core engine"));
    m_breakdown->setText(tr("Connection lost"));
    m_reconnected->setText(tr("Connection back"));
    m_refreshMy->setText(tr("Refresh My CloudDisk"));
    m_refreshCompany->setText(tr("Refresh Company CloudDisk"));
    m_panelBox->setTitle(tr("Cloud disk panel"));
    m_open->setText(tr("Open cloud disk"));
    m_switchMy->setText(tr("My CloudDisk"));
    m_switchCompany->setText(tr("Company CloudDisk"));
    m_drop->setText(tr("Drop panel"));
    m_receivedLabel->setText(tr("What the host received"));
}

// Copies the current state into the controls. Each blocker holds until the end of the function and
// keeps the control from reporting the new value as a change, so the call writes nothing back even
// once the controls are connected.
void HostWindow::syncControls()
{
    Model *model = Model::getInstance();
    const QSignalBlocker roleBlocker(m_role);
    const int roleIndex = m_role->findData(int(model->getLocalRole()->role()));
    // A role outside the fixed six gets an item of its own: role 5 is added as "5" at index 6 and
    // selected. The next call finds it by its data and adds no second one.
    if (roleIndex < 0)
        m_role->addItem(QString::number(int(model->getLocalRole()->role())),
                        int(model->getLocalRole()->role()));
    m_role->setCurrentIndex(roleIndex >= 0 ? roleIndex : m_role->count() - 1);
    const QSignalBlocker schoolBlocker(m_schoolId);
    m_schoolId->setText(QString::number(model->getSchoolId()));
    const QSignalBlocker typeBlocker(m_classroomType);
    m_classroomType->setValue(model->getClassroomState()->getType());
    const QSignalBlocker masterBlocker(m_master);
    m_master->setChecked(model->getClassroomState()->isMasterClassroom());
    const QSignalBlocker policyBlocker(m_policy);
    const QString policy =
        OruSettings::instance()->getSetting(QLatin1String(kPolicyKey)).toString();
    // An empty policy goes straight to the first item, which has no data to search for.
    int policyIndex = policy.isEmpty() ? 0 : m_policy->findData(policy);
    // A stored policy that the box does not list is added, so the box shows what is really stored
    // instead of another choice.
    if (policyIndex < 0) {
        m_policy->addItem(policy, policy);
        policyIndex = m_policy->count() - 1;
    }
    m_policy->setCurrentIndex(policyIndex);
    const QSignalBlocker languageBlocker(m_languageBox);
    const int languageIndex = m_languageBox->findData(m_language->current());
    // A language that is not in the box shows as the first item, English; the language in use is
    // not changed by that.
    m_languageBox->setCurrentIndex(languageIndex >= 0 ? languageIndex : 0);
}

// Meant to run once: a second call would connect the lambdas again and each change would be
// applied twice. They keep the plain model pointer, so the model has to outlive the window.
void HostWindow::connectControls()
{
    Model *model = Model::getInstance();
    OruEngine::CoreEngine *engine = OruEngine::CoreEngine::instance();
    // This signal also comes when code changes the index, which is why syncControls() blocks it.
    // QOverload picks the form that carries the index.
    connect(m_role, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, model](int index) {
                // Takes the role from the item's data, as the index differs from it: index 5 is
                // role 129.
                model->setLocalRole(MessageProcessor::eIdentity(m_role->itemData(index).toInt()));
            });
    // textEdited comes for the user's typing only and not for setText(). Each keystroke is stored
    // at once; an emptied field gives 0.
    connect(m_schoolId, &QLineEdit::textEdited, this,
            [model](const QString &text) { model->setSchoolId(text.toULongLong()); });
    connect(m_classroomType, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [model](int type) { model->setClassroomType(type); });
    connect(m_master, &QCheckBox::toggled, this,
            [model](bool master) { model->setMasterClassroom(master); });
    // The index is dropped, as applyPolicy() reads the current item itself.
    connect(m_policy, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &HostWindow::applyPolicy);
    connect(m_languageBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_language->apply(m_languageBox->itemData(index).toString()); });

    // Connected to the engine directly, so these four buttons work without a panel host.
    connect(m_breakdown, &QPushButton::clicked, engine,
            &OruEngine::CoreEngine::raiseBasicBreakdown);
    connect(m_reconnected, &QPushButton::clicked, engine,
            &OruEngine::CoreEngine::raiseBasicReconnected);
    // With the engine as context the connection ends when the engine is destroyed, so the lambda
    // cannot use a dangling pointer.
    connect(m_refreshMy, &QPushButton::clicked, engine,
            [engine] { engine->raiseRefreshCloudDisk(MY_CLOUD_DISK); });
    connect(m_refreshCompany, &QPushButton::clicked, engine,
            [engine] { engine->raiseRefreshCloudDisk(COMPANY_CLOUD_DISK); });

    // The pointer is tested at the click and not when connecting, because setPanelHost() can only
    // be called once the constructor is done.
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_panelHost)
            m_panelHost->open();
    });
    connect(m_switchMy, &QPushButton::clicked, this, [this] {
        if (m_panelHost)
            m_panelHost->switchTo(MY_CLOUD_DISK);
    });
    connect(m_switchCompany, &QPushButton::clicked, this, [this] {
        if (m_panelHost)
            m_panelHost->switchTo(COMPANY_CLOUD_DISK);
    });
    connect(m_drop, &QPushButton::clicked, this, [this] {
        if (m_panelHost)
            m_panelHost->drop();
    });
}

void HostWindow::applyPolicy()
{
    OruSettings *settings = OruSettings::instance();
    const QString policy = m_policy->currentData().toString();
    // The first item removes the key instead of storing an empty text, so "none stored" is
    // literally true.
    if (policy.isEmpty())
        settings->removeSetting(QLatin1String(kPolicyKey));
    else
        settings->setSetting(QLatin1String(kPolicyKey), policy);
    // Stands after both branches, so a removal is synced as well as a new value.
    settings->sync();
}

void HostWindow::changeEvent(QEvent *event)
{
    // Qt sends this event when the translators change; the texts set by hand do not follow by
    // themselves.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Puts the kinds it knows into a form of their own and any other into a list of its fields. A
// field that is missing shows as an empty text.
QString HostWindow::summary(const QJsonObject &event)
{
    const QString kind = event.value(QLatin1String("event")).toString();
    QString text;
    if (kind == QLatin1String("signal")) {
        // The name "opened" with the arguments "a" and 3 gives opened("a", 3).
        text = event.value(QLatin1String("name")).toString() +
            shownArgs(event.value(QLatin1String("args")));
    } else if (kind == QLatin1String("showImage") || kind == QLatin1String("showEdb") ||
               kind == QLatin1String("pageUrl")) {
        // These kinds have no name field, so the kind itself stands before the brackets.
        text = QStringLiteral("%1%2").arg(kind, shownArgs(event.value(QLatin1String("args"))));
    } else if (kind == QLatin1String("box")) {
        // The three texts are filled in by one arg() call, so a "%2" in a title is not replaced by
        // the next one. Only the message is shortened.
        text = QStringLiteral("box [%1] %2: %3")
                   .arg(event.value(QLatin1String("icon")).toString(),
                        event.value(QLatin1String("title")).toString(),
                        shortened(event.value(QLatin1String("text")).toString()));
    } else if (kind == QLatin1String("openUrl")) {
        text = QStringLiteral("link to the desktop: ") +
            shortened(event.value(QLatin1String("url")).toString());
    } else {
        QStringList parts;
        // QJsonObject goes through its keys in sorted order, so the order in which the fields were
        // added does not matter: kind k with b=true and a=2 gives "k a=2 b=true". The kind is left
        // out of the fields, as it already begins the line.
        for (auto it = event.begin(); it != event.end(); ++it) {
            if (it.key() != QLatin1String("event"))
                parts.append(it.key() + QLatin1Char('=') + shownValue(it.value()));
        }
        text = kind + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
    }
    return text;
}

void HostWindow::addEvent(const QJsonObject &event)
{
    // The time is that of the arrival in the window, not one from the event. The two spaces in the
    // format part it from the summary.
    const QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss  ")) +
        summary(event);
    m_received->addItem(line);
    // Keeps the newest line in view, also when the user has scrolled up.
    m_received->scrollToBottom();
}
