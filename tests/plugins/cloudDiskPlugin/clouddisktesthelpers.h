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
#include <QVector>
#include <QtTest>

// Driving and inspecting the plugin's objects: signals emitted by signature,
// the meta-object tables the host relies on, the pages' address requests and
// deferred deletions.
namespace CloudDiskObjects {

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

// One method of a class's own meta-object table, as the host and the page's
// script find it by name.
struct OwnMethod
{
    const char *signature;
    const char *parameterNames; // comma-separated
    QMetaMethod::MethodType type;
    QMetaMethod::Access access;
};

// The page widget's signals 0 to 12, which the panel declares alike.
inline QVector<OwnMethod> pageRequestSignals()
{
    const QMetaMethod::MethodType s = QMetaMethod::Signal;
    const QMetaMethod::Access pub = QMetaMethod::Public;
    return {
        {"pptShowRequested(QString,QString,QSize,int)", "pptId,pptName,pptSize,totalPage", s, pub},
        {"h5PptShowRequested(QString,QString,QSize,int)", "pptId,pptName,pptSize,totalPage", s,
         pub},
        {"pptV8ShowRequested(QString,QString,QSize,int)", "pptId,pptName,pptSize,totalPage", s,
         pub},
        {"videoShowRequested(QString,QString,QString,QSize)", "fileId,filename,fileUrl,size", s,
         pub},
        {"audioShowRequested(QString,QString,QString,QString)", "fileId,filename,fileUrl,title", s,
         pub},
        {"pdfShowRequested(QString,QString,QString)", "fileId,filename,pdfFileUrl", s, pub},
        {"textShowRequested(QString,QString,QString)", "fileId,filename,textFileUrl", s, pub},
        {"thirdPartyShowRequested(QString,QString,QString,QString,QString)",
         "fileId,filename,appUrl,fileUrl,size", s, pub},
        {"edurlShowRequested(QString,QString,QString)", "fileId,filename,content", s, pub},
        {"edbPathChanged(QString,QString)", ",", s, pub},
        {"edtShowRequested(QString)", "edtFileUrl", s, pub},
        {"imageShowRequested(QString)", "imageData", s, pub},
        {"hideCloudDisk()", "", s, pub},
    };
}

// Rows for checkOwnMethod: one per method, in table order.
inline void addOwnMethodRows(const QVector<OwnMethod> &methods)
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("parameterNames");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("access");
    for (int i = 0; i < methods.size(); ++i) {
        const OwnMethod &m = methods.at(i);
        QTest::addRow("%d %s", i, m.signature)
            << i << methods.size() << QByteArray(m.signature) << QByteArray(m.parameterNames)
            << int(m.type) << int(m.access);
    }
}

// Compares the method at the current row's index after meta's offset.
inline void checkOwnMethod(const QMetaObject &meta)
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, parameterNames);
    QFETCH(int, type);
    QFETCH(int, access);

    QCOMPARE(meta.methodCount() - meta.methodOffset(), count);
    const QMetaMethod method = meta.method(meta.methodOffset() + index);
    QCOMPARE(method.methodSignature(), signature);
    QCOMPARE(method.parameterNames().join(','), parameterNames);
    QCOMPARE(int(method.methodType()), type);
    QCOMPARE(int(method.access()), access);
    QCOMPARE(QByteArray(method.typeName()), QByteArray("void"));
}

} // namespace CloudDiskObjects

#endif // CLOUDDISKTESTHELPERS_H
