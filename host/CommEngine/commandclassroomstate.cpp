// The state of the classroom the host is in.
#include "commandclassroomstate.h"

CommandClassroomState::CommandClassroomState()
    : m_type(0)
    , m_masterClassroom(false)
{ }

CommandClassroomState::~CommandClassroomState() = default;

ClassroomType CommandClassroomState::getType() const
{
    return m_type;
}

void CommandClassroomState::setType(ClassroomType type)
{
    m_type = type;
}

bool CommandClassroomState::isMasterClassroom() const
{
    return m_masterClassroom;
}

void CommandClassroomState::setMasterClassroom(bool master)
{
    m_masterClassroom = master;
}
