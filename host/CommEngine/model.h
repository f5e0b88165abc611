#ifndef MODEL_H
#define MODEL_H

#include "commandclassroomstate.h"
#include "messageprocessor.h"
#include "rolebase.h"

#include <QObject>
#include <QString>

// The host's classroom model: who the local user is, which lesson is on, and
// the host's own viewers for images and EDB files (announced as signals).
class Model : public QObject
{
    Q_OBJECT
public:
    static Model *getInstance();

    // Never null.
    CommandClassroomState *getClassroomState() const;
    RoleBase *getLocalRole() const;

    quint64 getCourseId() const;
    quint64 getClassroomId() const;
    quint64 getSchoolId() const;

    void setCourseId(quint64 id);
    void setClassroomId(quint64 id);
    void setSchoolId(quint64 id);
    void setLocalRole(MessageProcessor::eIdentity role);
    void setClassroomType(ClassroomType type);
    void setMasterClassroom(bool master);

    void showImage(const QString &imageUrl);
    void showEdb(QString fileId, const QString &fileUrl, QString fileName);

signals:
    void imageShown(const QString &imageUrl);
    void edbShown(const QString &fileId, const QString &fileUrl, const QString &fileName);

private:
    Model();
    ~Model() override;

    CommandClassroomState *m_classroomState;
    RoleBase *m_localRole;
    quint64 m_courseId = 0;
    quint64 m_classroomId = 0;
    quint64 m_schoolId = 0;
};

#endif // MODEL_H
