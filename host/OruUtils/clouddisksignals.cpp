// The checked connection of the cloud disk manager's signals, the close policy's names and the
// receiver with a slot for each signal.
#include "clouddisksignals.h"

#include "iclouddiskmgr.h"
#include "oruutilslog.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QVector>

namespace CloudDiskSignals {

bool connectManager(const ICloudDiskMgr *manager, const QObject *receiver, Qt::ConnectionType type,
                    QStringList *missing)
{
    // This return leaves *missing as it was, so the caller cannot tell a null argument from a
    // mismatch by the list alone.
    if (!manager || !receiver) {
        qCWarning(lcUtils) << "CloudDiskSignals::connectManager needs a manager and a receiver";
        return false;
    }
    // metaObject() is virtual, so this describes the class that implements the manager, and its
    // signals are found although ICloudDiskMgr declares none.
    const QMetaObject *senderMeta = manager->metaObject();
    const QMetaObject *receiverMeta = receiver->metaObject();
    // Every pair is looked up before any is connected, so that a mismatch
    // leaves no half-connected host behind.
    QVector<QPair<QMetaMethod, QMetaMethod>> pairs;
    QStringList notFound;
    for (const char *signature : kSignatures) {
        // Both look-ups compare text and give -1 when nothing matches, so kSignatures has to stay
        // in Qt's normalized form, without spaces, const or references.
        const int signalIndex = senderMeta->indexOfSignal(signature);
        const int receiverIndex = receiverMeta->indexOfMethod(signature);
        const QMetaMethod target = receiverIndex >= 0 ? receiverMeta->method(receiverIndex)
                                                      : QMetaMethod();
        // indexOfMethod() also finds Q_INVOKABLE methods, which are turned down here. The empty
        // QMetaMethod of a failed look-up reports the type Method, so it is not receivable either.
        const bool receivable = target.methodType() == QMetaMethod::Slot ||
            target.methodType() == QMetaMethod::Signal;
        // The sender is tested first, so a signature missing on both sides gives one warning and
        // one entry in the list.
        if (signalIndex < 0) {
            qCWarning(lcUtils).noquote() << "the cloud disk manager" << senderMeta->className()
                                         << "has no signal" << signature;
        } else if (receiverIndex < 0 || !receivable) {
            qCWarning(lcUtils).noquote() << receiverMeta->className() << "has no slot" << signature
                                         << "for the cloud disk manager's signal";
        } else {
            pairs.append({senderMeta->method(signalIndex), target});
            continue;
        }
        notFound << QLatin1String(signature);
    }
    // Written on success too: a list the caller uses again is then emptied.
    if (missing)
        *missing = notFound;
    if (!notFound.isEmpty())
        return false;
    // A second call for the same two objects connects them again, and each slot then runs twice
    // per signal, unless type includes Qt::UniqueConnection.
    for (const auto &pair : pairs)
        QObject::connect(manager, pair.first, receiver, pair.second, type);
    return true;
}

// The enum value is the index into the names, so policy must be one of the four enumerators, and a
// new one needs its name at the same position.
QString closePolicyName(ClosePolicy policy)
{
    return QLatin1String(kClosePolicyNames[int(policy)]);
}

bool closePolicyFromName(const QString &name, ClosePolicy *policy)
{
    // The position found is the policy: "AlwaysStay" matches at i = 1, which is
    // ClosePolicy::AlwaysStay. Without a match *policy keeps what the caller put there.
    for (int i = 0; i < int(sizeof(kClosePolicyNames) / sizeof(kClosePolicyNames[0])); ++i) {
        if (name == QLatin1String(kClosePolicyNames[i])) {
            *policy = ClosePolicy(i);
            return true;
        }
    }
    return false;
}

} // namespace CloudDiskSignals

CloudDiskSignalReceiver::CloudDiskSignalReceiver(QObject *parent)
    : QObject(parent)
{ }

CloudDiskSignalReceiver::~CloudDiskSignalReceiver() = default;

// These empty bodies let connectManager() find all the signatures even when a host overrides only
// a few. As the slots are virtual, a connection made through the meta-object still reaches the
// override.
void CloudDiskSignalReceiver::pptShowWindowRequested(QString, QString, QSize, int) { }
void CloudDiskSignalReceiver::h5pptShowWindowRequested(QString, QString, QSize, int) { }
void CloudDiskSignalReceiver::pptV8ShowWindowRequested(QString, QString, QSize, int) { }
void CloudDiskSignalReceiver::videoShowRequested(QString, QString, QString, QSize) { }
void CloudDiskSignalReceiver::audioShowRequested(QString, QString, QString, QString) { }
void CloudDiskSignalReceiver::pdfShowRequested(QString, QString, QString) { }
void CloudDiskSignalReceiver::textShowRequested(QString, QString, QString) { }
void CloudDiskSignalReceiver::thirdPartyShowRequested(QString, QString, QString, QString, QString)
{ }
void CloudDiskSignalReceiver::edurlShowRequested(QString, QString, QString) { }
void CloudDiskSignalReceiver::edbPathChanged(QString, QString) { }
void CloudDiskSignalReceiver::hideCloudDisk() { }
void CloudDiskSignalReceiver::edtShowRequested(QString) { }
void CloudDiskSignalReceiver::imageShowRequested(QString) { }
