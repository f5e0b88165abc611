// One participant's role in the classroom.
#include "rolebase.h"

RoleBase::RoleBase(MessageProcessor::eIdentity role)
    : m_role(role)
{ }

RoleBase::~RoleBase() = default;

MessageProcessor::eIdentity RoleBase::role() const
{
    return m_role;
}

void RoleBase::setRole(MessageProcessor::eIdentity role)
{
    m_role = role;
}
