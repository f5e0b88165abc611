#ifndef BARECHANNELOBJECT_H
#define BARECHANNELOBJECT_H

#include <QObject>
#include <QString>

// The least a page's script can talk to: the cloud disk's call shapes with
// nothing behind them.
class BareChannelObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void getPdfFile(QString fileId, QString filename, QString pdfFileUrl);
    void openImgViewer(QString imageData);
    QString lessonInfo();

signals:
    void pdfRequested(const QString &fileId, const QString &filename, const QString &pdfFileUrl);
};

#endif // BARECHANNELOBJECT_H
