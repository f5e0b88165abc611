// The page's own script boxes (alert, confirm, prompt): never modal, never
// for a hidden view, and no more for a page that keeps asking; and no
// leave-page question at all.
#include "oruwebpage.h"

#include "oruwidgetslog.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QInputDialog>
#include <QMessageBox>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

const int OruWebPage::dialogRepeatMs;
const int OruWebPage::maxRepeatedDialogs;

namespace {

// Runs before any script of a document, in a world of its own, in every frame:
// it stops the document's own beforeunload handlers, so that no page can hold
// a reload or its own drop behind a leave-page question. Listeners of all
// worlds share the window's list, and this one is the first in it.
const char noLeavePageQuestionSource[] = R"JS(
window.addEventListener('beforeunload', function (event) {
    event.stopImmediatePropagation();
}, true);
)JS";

QWebEngineScript noLeavePageQuestionScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("OruWebPageNoLeavePageQuestion"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromLatin1(noLeavePageQuestionSource));
    return script;
}

} // namespace

void OruWebPage::insertNoLeavePageQuestionScript()
{
    scripts().insert(noLeavePageQuestionScript());
}

void OruWebPage::resetDialogRecord()
{
    m_dialogsRefused = false;
    m_repeatedDialogs = 0;
    m_lastDialogClosed.invalidate();
}

bool OruWebPage::hasOpenDialog() const
{
    return m_dialogOpen;
}

void OruWebPage::cancelDialog()
{
    if (!m_dialogLoop)
        return;
    m_dialogAccepted = false;
    m_dialogLoop->quit();
}

void OruWebPage::deleteLaterAfterDialog()
{
    if (!m_dialogLoop) {
        deleteLater();
        return;
    }
    m_deleteAfterDialog = true;
    cancelDialog();
}

QWidget *OruWebPage::viewWidget() const
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QWebEngineView::forPage(this);
#else
    return view();
#endif
}

bool OruWebPage::mayShowDialog(const QUrl &securityOrigin)
{
    if (m_dialogsRefused || m_dialogLoop)
        return false;
    // A view in a hidden tab or a hidden panel shows nothing.
    QWidget *view = viewWidget();
    if (!view || view->window()->isHidden() || !view->isVisibleTo(view->window())) {
        qCInfo(lcWebView) << "answered a box of a page that is not shown with cancel:"
                          << securityOrigin.toDisplayString();
        return false;
    }
    if (m_lastDialogClosed.isValid() && !m_lastDialogClosed.hasExpired(dialogRepeatMs))
        ++m_repeatedDialogs;
    else
        m_repeatedDialogs = 0;
    if (m_repeatedDialogs > maxRepeatedDialogs) {
        m_dialogsRefused = true;
        qCInfo(lcWebView) << "the page keeps asking for boxes; it gets cancel answers until the "
                             "host loads it again:"
                          << securityOrigin.toDisplayString();
        return false;
    }
    return true;
}

bool OruWebPage::runDialog(DialogKind kind, const QUrl &securityOrigin, const QString &text,
                           const QString &defaultValue, QString *result)
{
    if (!mayShowDialog(securityOrigin))
        return false;
    QWidget *view = viewWidget();
    const QString title = tr("The page at %1 says")
                              .arg(securityOrigin.host().isEmpty()
                                       ? securityOrigin.toDisplayString()
                                       : securityOrigin.host());
    QDialog *box = nullptr;
    QInputDialog *input = nullptr;
    if (kind == DialogKind::Prompt) {
        input = new QInputDialog(view);
        input->setLabelText(text);
        input->setTextValue(defaultValue);
        box = input;
    } else {
        auto *message = new QMessageBox(view);
        message->setIcon(kind == DialogKind::Alert ? QMessageBox::Information
                                                   : QMessageBox::Question);
        message->setText(text);
        message->setTextFormat(Qt::PlainText);
        message->setStandardButtons(
            kind == DialogKind::Alert ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel);
        box = message;
    }
    box->setWindowTitle(title);
    // Only the page's script waits for the answer; the host's windows, the
    // panel around the view and its other pages stay usable.
    box->setWindowModality(Qt::NonModal);
    box->setObjectName(QStringLiteral("OruWebPageDialog"));

    QEventLoop loop;
    m_dialog = box;
    m_dialogLoop = &loop;
    m_dialogAccepted = false;
    connect(box, &QDialog::finished, &loop, [this, &loop](int code) {
        m_dialogAccepted = code == QDialog::Accepted || code == QMessageBox::Ok;
        loop.quit();
    });
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A box of a view that is hidden (its tab left, its panel closed) ends.
    m_watchedView = view;
    view->installEventFilter(this);
    setDialogOpen(true);
    box->show();
    loop.exec();

    m_dialogLoop = nullptr;
    if (m_watchedView)
        m_watchedView->removeEventFilter(this);
    const bool accepted = m_dialogAccepted && !m_deleteAfterDialog;
    if (accepted && input && result)
        *result = input->textValue();
    delete m_dialog.data();
    m_lastDialogClosed.start();
    setDialogOpen(false);
    if (m_deleteAfterDialog)
        deleteLater();
    return accepted;
}

bool OruWebPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedView && event->type() == QEvent::Hide)
        cancelDialog();
    return QWebEnginePage::eventFilter(watched, event);
}

void OruWebPage::setDialogOpen(bool open)
{
    if (m_dialogOpen == open)
        return;
    m_dialogOpen = open;
    emit dialogOpenChanged(open);
}

void OruWebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    runDialog(DialogKind::Alert, securityOrigin, msg, QString(), nullptr);
}

bool OruWebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    return runDialog(DialogKind::Confirm, securityOrigin, msg, QString(), nullptr);
}

bool OruWebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                                  const QString &defaultValue, QString *result)
{
    return runDialog(DialogKind::Prompt, securityOrigin, msg, defaultValue, result);
}
