#ifndef CLOUDDISKTESTHELPERS_H
#define CLOUDDISKTESTHELPERS_H

#include "clouddisktype.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QSignalSpy>
#include <QVariantList>

// Emits a signal of obj by its signature with the arguments in args, so that
// a table of requests can drive the relays without knowing the emitter's class.
inline bool emitSignal(QObject *obj, const QByteArray &signature, const QVariantList &args)
{
    const QMetaObject *mo = obj->metaObject();
    const int index = mo->indexOfSignal(QMetaObject::normalizedSignature(signature.constData()));
    if (index < 0 || args.size() > 5)
        return false;
    QGenericArgument a[5];
    for (int i = 0; i < args.size(); ++i)
        a[i] = QGenericArgument(args.at(i).typeName(), args.at(i).constData());
    return mo->method(index).invoke(obj, Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4]);
}

// The disk types of the page addresses recorded by a spy on the core engine's
// cloudDiskPageUrlRequested.
inline QList<int> requestedTypes(const QSignalSpy &spy)
{
    QList<int> types;
    for (const QList<QVariant> &call : spy)
        types << call.at(0).value<CLOUD_DISK_TYPE>();
    return types;
}

inline void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

#endif // CLOUDDISKTESTHELPERS_H
