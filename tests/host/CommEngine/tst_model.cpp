/*
 * Checks the one Model instance: its parts exist, values given to the setters come back unchanged,
 * and each viewer call raises its signal once. QtTest runs the cases in the order they are
 * declared, and they share the instance, so what one case sets is still there in the next.
 */
#include "model.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

class TestModel : public QObject
{
    Q_OBJECT

private slots:
    void singletonWithItsParts();
    void settersReachTheGetters();
    void viewersAreAnnounced();
};

void TestModel::singletonWithItsParts()
{
    Model *model = Model::getInstance();
    QVERIFY(model);
    QCOMPARE(Model::getInstance(), model);
    QVERIFY(model->getClassroomState());
    QVERIFY(model->getLocalRole());
    // Student is the role before any case has set one, so this has to run before
    // settersReachTheGetters, which changes the role and does not put it back.
    QCOMPARE(model->getLocalRole()->role(), MessageProcessor::eIdentityStudent);
}

void TestModel::settersReachTheGetters()
{
    Model *model = Model::getInstance();
    // 18446744073709551615 would not survive a narrower integer or a double on its way through the
    // model.
    const quint64 largest = std::numeric_limits<quint64>::max();
    model->setCourseId(largest);
    model->setClassroomId(7);
    model->setSchoolId(0);
    model->setLocalRole(MessageProcessor::eIdentityTeacherSecondDevice);
    model->setClassroomType(102);
    model->setMasterClassroom(true);

    QCOMPARE(model->getCourseId(), largest);
    QCOMPARE(model->getClassroomId(), quint64(7));
    QCOMPARE(model->getSchoolId(), quint64(0));
    // Compared by number, so that renumbering the enumerator fails here too.
    QCOMPARE(int(model->getLocalRole()->role()), 0x81);
    QCOMPARE(model->getClassroomState()->getType(), 102);
    QVERIFY(model->getClassroomState()->isMasterClassroom());
}

void TestModel::viewersAreAnnounced()
{
    Model *model = Model::getInstance();
    QSignalSpy images(model, &Model::imageShown);
    QSignalSpy edbs(model, &Model::edbShown);
    model->showImage(QStringLiteral("http://127.0.0.1/a.png"));
    model->showEdb(QStringLiteral("42"), QStringLiteral("http://127.0.0.1/b.edb"), QString());
    QCOMPARE(images.count(), 1);
    QCOMPARE(images.at(0).at(0).toString(), QStringLiteral("http://127.0.0.1/a.png"));
    QCOMPARE(edbs.count(), 1);
    QCOMPARE(
        edbs.at(0),
        QVariantList({QStringLiteral("42"), QStringLiteral("http://127.0.0.1/b.edb"), QString()}));
}

QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
