#include "managersignals.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QVector>

ManagerSignals::ManagerSignals(QObject *parent)
    : QObject(parent)
{ }

QStringList ManagerSignals::signatures()
{
    return {
        QStringLiteral("pptShowWindowRequested(QString,QString,QSize,int)"),
        QStringLiteral("h5pptShowWindowRequested(QString,QString,QSize,int)"),
        QStringLiteral("pptV8ShowWindowRequested(QString,QString,QSize,int)"),
        QStringLiteral("videoShowRequested(QString,QString,QString,QSize)"),
        QStringLiteral("audioShowRequested(QString,QString,QString,QString)"),
        QStringLiteral("pdfShowRequested(QString,QString,QString)"),
        QStringLiteral("textShowRequested(QString,QString,QString)"),
        QStringLiteral("thirdPartyShowRequested(QString,QString,QString,QString,QString)"),
        QStringLiteral("edurlShowRequested(QString,QString,QString)"),
        QStringLiteral("edbPathChanged(QString,QString)"),
        QStringLiteral("hideCloudDisk()"),
        QStringLiteral("edtShowRequested(QString)"),
        QStringLiteral("imageShowRequested(QString)"),
    };
}

bool ManagerSignals::connectTo(QObject *manager, QString *error)
{
    const QMetaObject *senderMeta = manager->metaObject();
    const QMetaObject *receiverMeta = metaObject();
    QVector<QPair<QMetaMethod, QMetaMethod>> pairs;
    for (const QString &signature : signatures()) {
        const QByteArray normalized = QMetaObject::normalizedSignature(
            signature.toLatin1().constData());
        const int signalIndex = senderMeta->indexOfSignal(normalized.constData());
        if (signalIndex < 0) {
            *error = QStringLiteral("the cloud disk manager (%1) has no signal %2")
                         .arg(QLatin1String(senderMeta->className()), QLatin1String(normalized));
            return false;
        }
        const int slotIndex = receiverMeta->indexOfSlot(normalized.constData());
        Q_ASSERT(slotIndex >= 0);
        pairs.append({senderMeta->method(signalIndex), receiverMeta->method(slotIndex)});
    }
    for (const auto &pair : pairs)
        QObject::connect(manager, pair.first, this, pair.second);
    return true;
}

void ManagerSignals::report(const char *name, const QVariantList &args)
{
    emit received(QLatin1String(name), args);
}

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
