#ifndef CLOUDDISKSIGNALS_H
#define CLOUDDISKSIGNALS_H

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

class ICloudDiskMgr;

// What a host receives from the cloud disk manager it finds in the object
// pool. ICloudDiskMgr declares only the operations the host calls; the
// manager's signals belong to the class that implements it, so they are
// listed, and connected with a check, here.
namespace CloudDiskSignals {

// The manager's thirteen signals in its declaration order, as normalized
// signatures: the name and the argument types.
const char *const kSignatures[] = {
    "pptShowWindowRequested(QString,QString,QSize,int)",
    "h5pptShowWindowRequested(QString,QString,QSize,int)",
    "pptV8ShowWindowRequested(QString,QString,QSize,int)",
    "videoShowRequested(QString,QString,QString,QSize)",
    "audioShowRequested(QString,QString,QString,QString)",
    "pdfShowRequested(QString,QString,QString)",
    "textShowRequested(QString,QString,QString)",
    "thirdPartyShowRequested(QString,QString,QString,QString,QString)",
    "edurlShowRequested(QString,QString,QString)",
    "edbPathChanged(QString,QString)",
    "hideCloudDisk()",
    "edtShowRequested(QString)",
    "imageShowRequested(QString)",
};
const int kCount = int(sizeof(kSignatures) / sizeof(kSignatures[0]));

// Connects each of the manager's signals to the receiver's slot (or signal,
// to relay it) of the same signature. When any of them is missing on either
// side it connects none, logs one warning per missing signature, puts those
// signatures into missing (when given) and returns false.
bool connectManager(const ICloudDiskMgr *manager, const QObject *receiver,
                    Qt::ConnectionType type = Qt::AutoConnection, QStringList *missing = nullptr);

// The host setting that decides whether the panel asks to be hidden
// (hideCloudDisk) after the user opened a file, and its values. Any other
// value keeps the panel open.
const char kClosePolicyKey[] = "Courseware/ClouddiskPolicy";
enum class ClosePolicy {
    AlwaysClose, // the default: hide after every file
    AlwaysStay, // never hide
    HoldAltToClose, // hide when Alt is held
    HoldAltToStay, // hide unless Alt is held
};
// The values as stored in the setting, in the order of ClosePolicy.
const char *const kClosePolicyNames[] = {"AlwaysClose", "AlwaysStay", "HoldAltToClose",
                                         "HoldAltToStay"};
QString closePolicyName(ClosePolicy policy);
// False for a text that is none of the names (compared exactly).
bool closePolicyFromName(const QString &name, ClosePolicy *policy);

} // namespace CloudDiskSignals

// A receiver with a slot for each of the manager's signals that does nothing.
// A host overrides the ones it handles (override checks the argument types at
// compile time) and connects it with CloudDiskSignals::connectManager().
// Which tab's page sent the signal a slot is handling: signalDisk() of the
// plugin's CloudDiskEvents (clouddiskevents.h); sender() is the manager.
class CloudDiskSignalReceiver : public QObject
{
    Q_OBJECT
public:
    explicit CloudDiskSignalReceiver(QObject *parent = nullptr);
    ~CloudDiskSignalReceiver() override;

public slots:
    virtual void pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                        int totalPage);
    virtual void h5pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                          int totalPage);
    virtual void pptV8ShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                          int totalPage);
    virtual void videoShowRequested(QString fileId, QString filename, QString fileUrl,
                                    QSize resolution);
    virtual void audioShowRequested(QString fileId, QString filename, QString fileUrl,
                                    QString title);
    virtual void pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl);
    virtual void textShowRequested(QString fileId, QString filename, QString textFileUrl);
    virtual void thirdPartyShowRequested(QString fileId, QString filename, QString appUrl,
                                         QString fileUrl, QString size);
    virtual void edurlShowRequested(QString fileId, QString filename, QString content);
    virtual void edbPathChanged(QString destId, QString fileName);
    virtual void hideCloudDisk();
    virtual void edtShowRequested(QString edtFileUrl);
    virtual void imageShowRequested(QString imageData);
};

#endif // CLOUDDISKSIGNALS_H
