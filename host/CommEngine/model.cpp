// The host's classroom model: the local user, the lesson and the host's own image and EDB viewers.
#include "model.h"

#include "commenginelog.h"

Model *Model::getInstance()
{
    // Built on the first call and destroyed at program exit; callers must not delete it.
    static Model model;
    return &model;
}

// The local user counts as a student, RoleBase's default, until setLocalRole() is called.
Model::Model()
    : m_classroomState(new CommandClassroomState)
    , m_localRole(new RoleBase)
{ }

Model::~Model()
{
    delete m_localRole;
    delete m_classroomState;
}

CommandClassroomState *Model::getClassroomState() const
{
    return m_classroomState;
}

RoleBase *Model::getLocalRole() const
{
    return m_localRole;
}

quint64 Model::getCourseId() const
{
    return m_courseId;
}

quint64 Model::getClassroomId() const
{
    return m_classroomId;
}

quint64 Model::getSchoolId() const
{
    return m_schoolId;
}

void Model::setCourseId(quint64 id)
{
    m_courseId = id;
}

void Model::setClassroomId(quint64 id)
{
    m_classroomId = id;
}

void Model::setSchoolId(quint64 id)
{
    m_schoolId = id;
}

void Model::setLocalRole(MessageProcessor::eIdentity role)
{
    m_localRole->setRole(role);
}

void Model::setClassroomType(ClassroomType type)
{
    m_classroomState->setType(type);
}

void Model::setMasterClassroom(bool master)
{
    m_classroomState->setMasterClassroom(master);
}

void Model::showImage(const QString &imageUrl)
{
    qCInfo(lcCommEngine) << "show image" << imageUrl;
    emit imageShown(imageUrl);
}

void Model::showEdb(QString fileId, const QString &fileUrl, QString fileName)
{
    qCInfo(lcCommEngine) << "open EDB file" << fileId << fileUrl << fileName;
    emit edbShown(fileId, fileUrl, fileName);
}
