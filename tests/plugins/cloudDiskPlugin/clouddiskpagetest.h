#ifndef CLOUDDISKPAGETEST_H
#define CLOUDDISKPAGETEST_H

// Helpers for the tests that run a page widget against a real web view.

#include "coreengine.h"
#include "model.h"
#include "oruwebpage.h"
#include "pagescript.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QWebEnginePage>
#include <QtTest>


namespace CloudDiskPageTest {

inline QString localPage(const char *fileName)
{
    return QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/") + QLatin1String(fileName))
        .toString();
}

// An ordinary lesson-less classroom with a student and no school, and an
// engine whose pages are pageAddress.
inline void resetHost(const QString &pageAddress)
{
    Model *model = Model::getInstance();
    model->setClassroomType(0);
    model->setCourseId(0);
    model->setClassroomId(0);
    model->setSchoolId(0);
    model->setLocalRole(MessageProcessor::eIdentityStudent);
    model->setMasterClassroom(false);
    OruEngine::CoreEngine::instance()->setCloudDiskUrlPrefix(QString());
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(pageAddress);
}

// The result of a script, or an invalid QVariant if the page never answered.
inline QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    return PageScript::evaluate(page, script, 10000);
}

// The page's document has the host's bridge and the published objects.
inline bool hasBridge(QWebEnginePage *page)
{
    return evaluate(page,
                    QStringLiteral("typeof window.webBridgeReady === 'object' && "
                                   "typeof window.myCloudDiskWindow === 'object'"))
        .toBool();
}

// Runs body in the page's renderer from a timer of the document's, and waits
// until the renderer has begun it: a console line just before body says so,
// and reaches the host even while body keeps the renderer busy. A fixed wait
// instead can end before a busy machine has begun the script. False if the
// line did not come within timeoutMs.
inline bool runOnceBegun(OruWebPage *page, const QString &body, int timeoutMs = 20000)
{
    const QString mark = QStringLiteral("begins ") + QUuid::createUuid().toString();
    QObject context;
    bool begun = false;
    QObject::connect(page, &OruWebPage::consoleMessage, &context,
                     [&](int, const QString &message) { begun = begun || message == mark; });
    page->runJavaScript(
        QStringLiteral("setTimeout(function () { console.log('%1'); %2 }, 0)").arg(mark, body));
    return QTest::qWaitFor([&] { return begun; }, timeoutMs);
}

} // namespace CloudDiskPageTest

#endif // CLOUDDISKPAGETEST_H
