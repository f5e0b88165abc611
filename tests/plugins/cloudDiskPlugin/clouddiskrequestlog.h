#ifndef CLOUDDISKREQUESTLOG_H
#define CLOUDDISKREQUESTLOG_H

// Writes what a page widget asks of the host into one list of short texts,
// in the order it happens, so that a test compares a whole sequence at once.

#include "clouddiskwidget.h"
#include "cloudwebbridge.h"
#include "model.h"
#include "testlog.h"

#include <QLatin1Char>
#include <QLatin1String>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

namespace CloudDiskRequestLog {

// Long texts are written as their length and digest, so that a failure stays
// readable.
inline QString shown(const QString &text)
{
    return TestLog::shortened(text, 64);
}

// "kind:part|part|...": a bar, since sizes and addresses hold commas.
inline QString note(const char *kind, const QStringList &parts)
{
    QStringList texts;
    for (const QString &part : parts)
        texts << shown(part);
    return QLatin1String(kind) + QLatin1Char(':') + texts.join(QLatin1Char('|'));
}

inline QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Signals that only some tests want in the list.
enum Extra {
    NoExtras = 0,
    // The bridge's alertSystem, for tests that do not read the page's alerts.
    BridgeAlerts = 1,
    MyDiskShown = 2,
};

// Connects every request signal of widget, and the model's imageShown and
// edbShown, to writes into *events for as long as context lives.
inline void record(CloudDiskWidget *widget, QObject *context, QStringList *events,
                   int extras = NoExtras)
{
    auto slides = [events](const char *kind) {
        return [events, kind](QString id, QString name, QSize size, int pages) {
            *events << note(kind, {id, name, sizeText(size), QString::number(pages)});
        };
    };
    QObject::connect(widget, &CloudDiskWidget::pptShowRequested, context, slides("ppt"));
    QObject::connect(widget, &CloudDiskWidget::h5PptShowRequested, context, slides("h5ppt"));
    QObject::connect(widget, &CloudDiskWidget::pptV8ShowRequested, context, slides("v8ppt"));
    QObject::connect(widget, &CloudDiskWidget::videoShowRequested, context,
                     [events](QString id, QString name, QString url, QSize size) {
                         *events << note("video", {id, name, url, sizeText(size)});
                     });
    QObject::connect(widget, &CloudDiskWidget::audioShowRequested, context,
                     [events](QString id, QString name, QString url, QString title) {
                         *events << note("audio", {id, name, url, title});
                     });
    QObject::connect(widget, &CloudDiskWidget::pdfShowRequested, context,
                     [events](QString id, QString name, QString url) {
                         *events << note("pdf", {id, name, url});
                     });
    QObject::connect(widget, &CloudDiskWidget::textShowRequested, context,
                     [events](QString id, QString name, QString url) {
                         *events << note("text", {id, name, url});
                     });
    QObject::connect(widget, &CloudDiskWidget::thirdPartyShowRequested, context,
                     [events](QString id, QString name, QString appUrl, QString url, QString size) {
                         *events << note("third", {id, name, appUrl, url, size});
                     });
    QObject::connect(widget, &CloudDiskWidget::edurlShowRequested, context,
                     [events](QString id, QString name, QString content) {
                         *events << note("edurl", {id, name, content});
                     });
    QObject::connect(widget, &CloudDiskWidget::edbPathChanged, context,
                     [events](QString dest, QString name) {
                         *events << note("edbPath", {dest, name});
                     });
    QObject::connect(widget, &CloudDiskWidget::edtShowRequested, context,
                     [events](QString url) { *events << note("edt", {url}); });
    QObject::connect(widget, &CloudDiskWidget::imageShowRequested, context,
                     [events](QString data) { *events << note("imageData", {data}); });
    QObject::connect(widget, &CloudDiskWidget::hideCloudDisk, context,
                     [events]() { *events << QStringLiteral("hide"); });
    if (extras & MyDiskShown) {
        QObject::connect(widget, &CloudDiskWidget::signalShowMyClouddisk, context,
                         [events]() { *events << QStringLiteral("myDisk"); });
    }
    CloudWebBridge *bridge = widget->findChild<CloudWebBridge *>();
    if ((extras & BridgeAlerts) && bridge) {
        QObject::connect(bridge, &CloudWebBridge::alertSystem, context,
                         [events](QString text) { *events << note("alert", {text}); });
    }
    QObject::connect(Model::getInstance(), &Model::imageShown, context,
                     [events](const QString &url) { *events << note("image", {url}); });
    QObject::connect(Model::getInstance(), &Model::edbShown, context,
                     [events](const QString &id, const QString &url, const QString &name) {
                         *events << note("edb", {id, url, name});
                     });
}

} // namespace CloudDiskRequestLog

#endif // CLOUDDISKREQUESTLOG_H
