// The bare channel object's slots: empty, so that the baseline and the relay
// figure measure only the channel and the signal hop.
#include "barechannelobject.h"

// The slots take their arguments by value and drop them without emitting a signal, so a page's
// call leaves the object unchanged; lessonInfo() alone hands something back.
void BareChannelObject::getPptId(QString, QString, QString, QString, QString) { }

// Sizes and page count are integers here, where getPptId() takes them as strings, so the channel
// converts the script's arguments differently for the two.
void BareChannelObject::getH5PptId(QString, QString, int, int, int, bool, QString) { }

void BareChannelObject::getVideoFile(QString, QString, QString, QString, QString) { }

void BareChannelObject::getAudioFile(QString, QString, QString, QString, QString) { }

void BareChannelObject::getPdfFile(QString, QString, QString) { }

void BareChannelObject::getTextFile(QString, QString, QString) { }

void BareChannelObject::getThirdPartyFile(QString, QString, QString, QString, QString) { }

void BareChannelObject::openEdurl(QString, QString, QString) { }

void BareChannelObject::getUrl(QString, QString) { }

void BareChannelObject::openImgViewer(QString) { }

void BareChannelObject::getEdbUrl(QString, QString) { }

void BareChannelObject::getEdbInfo(QString) { }

void BareChannelObject::getEdtUrl(QString) { }

void BareChannelObject::getSaveInfo(QString, QString) { }

void BareChannelObject::selectEdbSavePath() { }

void BareChannelObject::openBrowser(QString) { }

void BareChannelObject::folderListIsEmpty() { }

QString BareChannelObject::lessonInfo()
{
    // An empty JSON object rather than an empty string, so that a script can parse the answer,
    // though it finds no fields in it.
    return QStringLiteral("{}");
}
