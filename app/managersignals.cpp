/*
 * Turns the signals of a manager known only through its meta object into named reports with their
 * arguments. The public slots of the class double as the list of what to connect: signatures()
 * reads them, and connectTo() finds a signal of the same signature on the manager for each and
 * joins the two. From then on a slot hands its own name and arguments to report(), which writes
 * them to the event log, if one is set, and then emits received.
 */
#include "managersignals.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QVector>

ManagerSignals::ManagerSignals(QObject *parent)
    : QObject(parent)
{ }

QStringList ManagerSignals::signatures()
{
    // The public slots declared here are the manager's signals, one each, in
    // its order.
    const QMetaObject &meta = staticMetaObject;
    QStringList names;
    // Starting at methodOffset() leaves out what QObject declares; its public slot deleteLater()
    // would otherwise be demanded of the manager as a signal.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Public)
            names << QString::fromLatin1(method.methodSignature());
    }
    return names;
}

bool ManagerSignals::connectTo(QObject *manager, QString *error)
{
    const QMetaObject *senderMeta = manager->metaObject();
    const QMetaObject *receiverMeta = metaObject();
    // The pairs are collected first and connected after the loop, so a manager that lacks one
    // signal is left without any connection.
    QVector<QPair<QMetaMethod, QMetaMethod>> pairs;
    const QStringList wanted = signatures();
    for (const QString &signature : wanted) {
        const QByteArray normalized = QMetaObject::normalizedSignature(
            signature.toLatin1().constData());
        const int signalIndex = senderMeta->indexOfSignal(normalized.constData());
        if (signalIndex < 0) {
            *error = QStringLiteral("the cloud disk manager (%1) has no signal %2")
                         .arg(QLatin1String(senderMeta->className()), QLatin1String(normalized));
            return false;
        }
        const int slotIndex = receiverMeta->indexOfSlot(normalized.constData());
        // The signature was read from this class's own slots, so the lookup cannot miss.
        Q_ASSERT(slotIndex >= 0);
        pairs.append({senderMeta->method(signalIndex), receiverMeta->method(slotIndex)});
    }
    // A second call with the same manager would connect again, and each signal would then be
    // reported twice.
    for (const auto &pair : pairs) {
        // clazy's connect-non-signal cannot follow a connection made by
        // QMetaMethod (it reports an internal error); the signal was found by
        // indexOfSignal above.
        QObject::connect(manager, pair.first, this, pair.second);
    }
    return true;
}

void ManagerSignals::setEventLog(EventLog *log)
{
    // Null is allowed: report() then skips the recording and still emits received.
    m_log = log;
}

// Each signal's line is written before the next one is handled, without a
// QVariantList or JSON object in between: a page may send thousands a second.
void ManagerSignals::report(const char *name, std::initializer_list<EventLog::Arg> args)
{
    if (m_log)
        m_log->recordSignal(name, args);
    static const QMetaMethod receivedSignal = QMetaMethod::fromSignal(&ManagerSignals::received);
    // Turning the arguments into QVariants costs a list per signal, so it is done only while
    // something is connected to received.
    if (isSignalConnected(receivedSignal)) {
        QVariantList values;
        for (const EventLog::Arg &arg : args)
            values.append(arg.toVariant());
        emit received(QLatin1String(name), values);
    }
}

// The slots' parameter types are part of the lookup in connectTo(): a type that differs from the
// manager's signal makes the whole connection fail. The name given to report() is typed by hand
// and has to follow the slot's.
void ManagerSignals::pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                            int totalPage)
{
    report("pptShowWindowRequested", {pptId, pptName, pptSize, totalPage});
}

void ManagerSignals::h5pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                              int totalPage)
{
    report("h5pptShowWindowRequested", {pptId, pptName, pptSize, totalPage});
}

void ManagerSignals::pptV8ShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                              int totalPage)
{
    report("pptV8ShowWindowRequested", {pptId, pptName, pptSize, totalPage});
}

void ManagerSignals::videoShowRequested(QString fileId, QString filename, QString fileUrl,
                                        QSize resolution)
{
    report("videoShowRequested", {fileId, filename, fileUrl, resolution});
}

void ManagerSignals::audioShowRequested(QString fileId, QString filename, QString fileUrl,
                                        QString title)
{
    report("audioShowRequested", {fileId, filename, fileUrl, title});
}

void ManagerSignals::pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl)
{
    report("pdfShowRequested", {fileId, filename, pdfFileUrl});
}

void ManagerSignals::textShowRequested(QString fileId, QString filename, QString textFileUrl)
{
    report("textShowRequested", {fileId, filename, textFileUrl});
}

void ManagerSignals::thirdPartyShowRequested(QString fileId, QString filename, QString appUrl,
                                             QString fileUrl, QString size)
{
    report("thirdPartyShowRequested", {fileId, filename, appUrl, fileUrl, size});
}

void ManagerSignals::edurlShowRequested(QString fileId, QString filename, QString content)
{
    report("edurlShowRequested", {fileId, filename, content});
}

void ManagerSignals::edbPathChanged(QString destId, QString fileName)
{
    report("edbPathChanged", {destId, fileName});
}

void ManagerSignals::hideCloudDisk()
{
    report("hideCloudDisk", {});
    // Emitted after the report, so the log line and received come before whatever hiding the panel
    // sets off.
    emit hideRequested();
}

void ManagerSignals::edtShowRequested(QString edtFileUrl)
{
    report("edtShowRequested", {edtFileUrl});
}

void ManagerSignals::imageShowRequested(QString imageData)
{
    report("imageShowRequested", {imageData});
}
