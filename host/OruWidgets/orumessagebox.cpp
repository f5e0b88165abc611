// The host's message box in its own look.
#include "orumessagebox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds a modal dialog from a title, a text and button flags, and reports which button closed it.
// The constructor lays out the labels and has addButtons() make a push button for each known flag
// that is set; a click runs finish(), which stores the value that exec() returns. showEvent()
// serves the shown handler and the auto-close flag, function-local statics shared by all boxes.
OruMessageBox::ShownHandler &shownHandler()
{
    static OruMessageBox::ShownHandler handler;
    return handler;
}

bool &autoCloseFlag()
{
    static bool autoClose = false;
    return autoClose;
}

const int iconExtent = 32;

// initTheme() reads both sheets with fromLatin1(), so they have to keep to Latin-1 characters.
const char darkStyle[] = R"QSS(
OruMessageBox { background-color: #2b2d33; }
OruMessageBox QLabel { color: #e8e8e8; }
OruMessageBox QLabel#oruMessageBoxTitle { font-weight: bold; }
OruMessageBox QPushButton {
    color: #ffffff; background-color: #3d4049; border: 1px solid #565a66;
    border-radius: 4px; padding: 5px 18px; min-width: 64px;
}
OruMessageBox QPushButton:default { background-color: #2f7de1; border-color: #2f7de1; }
OruMessageBox QPushButton:hover { border-color: #8ab4f8; }
)QSS";

const char lightStyle[] = R"QSS(
OruMessageBox { background-color: #f7f7f7; }
OruMessageBox QLabel { color: #202124; }
OruMessageBox QLabel#oruMessageBoxTitle { font-weight: bold; }
OruMessageBox QPushButton {
    color: #202124; background-color: #ffffff; border: 1px solid #c4c7cc;
    border-radius: 4px; padding: 5px 18px; min-width: 64px;
}
OruMessageBox QPushButton:default { color: #ffffff; background-color: #2f7de1; border-color: #2f7de1; }
)QSS";

// SP_CustomBase stands for "no picture" here; setIcon() tests for it and hides the icon label.
QStyle::StandardPixmap standardPixmapFor(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
        return QStyle::SP_MessageBoxInformation;
    case QMessageBox::Warning:
        return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question:
        return QStyle::SP_MessageBoxQuestion;
    case QMessageBox::NoIcon:
        break;
    }
    return QStyle::SP_CustomBase;
}

} // namespace

OruMessageBox::OruMessageBox(QWidget *parent, const QString &title, const QString &text,
                             QFlags<OruMessageBox::StandardButton> buttons,
                             OruMessageBox::StandardButton defaultButton)
    : QDialog(parent)
    , m_iconLabel(new QLabel(this))
    , m_titleLabel(new QLabel(title, this))
    , m_textLabel(new QLabel(text, this))
    , m_buttonLayout(new QHBoxLayout)
    , m_title(title)
    , m_text(text)
    , m_buttons(buttons)
    , m_defaultButton(defaultButton)
{
    setWindowTitle(title);
    setModal(true);
    // Both style sheets select the title by this object name; changing it in one place alone loses
    // the bold title.
    m_titleLabel->setObjectName(QStringLiteral("oruMessageBoxTitle"));
    m_textLabel->setObjectName(QStringLiteral("oruMessageBoxText"));
    m_textLabel->setWordWrap(true);
    m_textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_iconLabel->setFixedSize(iconExtent, iconExtent);
    m_iconLabel->hide();

    auto *textColumn = new QVBoxLayout;
    textColumn->addWidget(m_titleLabel);
    textColumn->addWidget(m_textLabel, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_iconLabel, 0, Qt::AlignTop);
    body->addLayout(textColumn, 1);

    // The stretch goes in before addButtons() appends to the same layout, so it takes the spare
    // width and pushes the buttons to the trailing edge.
    m_buttonLayout->addStretch(1);
    addButtons();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);
    layout->addLayout(body, 1);
    layout->addLayout(m_buttonLayout);
    setMinimumWidth(320);

    initTheme(DarkTheme);
}

OruMessageBox::~OruMessageBox() = default;

void OruMessageBox::addButtons()
{
    // The order of this table is the order of the buttons in the row, whatever the flags' values.
    // A flag that is not listed gets no button.
    const struct
    {
        StandardButton button;
        const char *text;
    } known[] = {
        {Ok, QT_TR_NOOP("OK")}, {Save, QT_TR_NOOP("Save")},     {Yes, QT_TR_NOOP("Yes")},
        {No, QT_TR_NOOP("No")}, {Cancel, QT_TR_NOOP("Cancel")},
    };
    for (const auto &entry : known) {
        if (!m_buttons.testFlag(entry.button))
            continue;
        auto *button = new QPushButton(tr(entry.text), this);
        // button() finds a push button by this property, not by its translated text.
        button->setProperty("standardButton", static_cast<int>(entry.button));
        // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
        // then take over the default role from m_defaultButton.
        button->setAutoDefault(false);
        if (entry.button == m_defaultButton)
            button->setDefault(true);
        const StandardButton value = entry.button;
        connect(button, &QPushButton::clicked, this, [this, value] { finish(value); });
        m_buttonLayout->addWidget(button);
    }
}

QPushButton *OruMessageBox::button(StandardButton which) const
{
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *candidate : buttons) {
        if (candidate->property("standardButton").toInt() == static_cast<int>(which))
            return candidate;
    }
    return nullptr;
}

void OruMessageBox::finish(int button)
{
    m_result = button;
    done(button);
}

void OruMessageBox::setIcon(QMessageBox::Icon icon)
{
    m_icon = icon;
    const QStyle::StandardPixmap pixmap = standardPixmapFor(icon);
    if (pixmap == QStyle::SP_CustomBase) {
        m_iconLabel->clear();
        m_iconLabel->hide();
        return;
    }
    m_iconLabel->setPixmap(
        style()->standardIcon(pixmap, nullptr, this).pixmap(iconExtent, iconExtent));
    m_iconLabel->show();
}

QMessageBox::Icon OruMessageBox::icon() const
{
    return m_icon;
}
QString OruMessageBox::title() const
{
    return m_title;
}
QString OruMessageBox::text() const
{
    return m_text;
}
OruMessageBox::StandardButtons OruMessageBox::standardButtons() const
{
    return m_buttons;
}
OruMessageBox::StandardButton OruMessageBox::defaultButton() const
{
    return m_defaultButton;
}
OruMessageBox::Theme OruMessageBox::theme() const
{
    return m_theme;
}

int OruMessageBox::exec()
{
    // Escape and the window's close button do not pass through finish(), so this reset makes
    // exec() return NoButton for them, even when an earlier run of the same box ended with Ok.
    m_result = NoButton;
    // The box may be deleted inside the event loop, with its parent.
    QPointer<OruMessageBox> self(this);
    QDialog::exec();
    // self turns null when the box is destroyed during the loop; m_result is then gone with it and
    // must not be read.
    return self ? m_result : int(NoButton);
}

void OruMessageBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Called directly, before exec() gets any input, with the icon set so far: setIcon() has to
    // come before the box is shown for the handler to see it.
    if (shownHandler())
        shownHandler()(m_icon, m_title, m_text);
    if (autoCloseFlag()) {
        // Closed from the event loop: the box is fully shown first.
        QTimer::singleShot(0, this, [this] {
            // The box may have been closed between the show and this call; finishing it again
            // would overwrite the result.
            if (isVisible())
                finish(m_defaultButton != NoButton ? m_defaultButton : Ok);
        });
    }
}

void OruMessageBox::setShownHandler(ShownHandler handler)
{
    // An empty handler switches the reporting off, as showEvent() tests it before the call.
    shownHandler() = std::move(handler);
}

void OruMessageBox::setAutoClose(bool autoClose)
{
    // Looked at only in showEvent(), so a box already on the screen stays open.
    autoCloseFlag() = autoClose;
}

bool OruMessageBox::autoClose()
{
    return autoCloseFlag();
}

void OruMessageBox::initTheme(OruMessageBox::Theme theme)
{
    m_theme = theme;
    setStyleSheet(QString::fromLatin1(theme == LightTheme ? lightStyle : darkStyle));
}
