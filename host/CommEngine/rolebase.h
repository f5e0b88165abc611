/*
 * Holds a participant's role, a student's unless the constructor is given another.
 */
#ifndef ROLEBASE_H
#define ROLEBASE_H

#include "messageprocessor.h"

// One participant's role in the classroom.
class RoleBase
{
public:
    explicit RoleBase(MessageProcessor::eIdentity role = MessageProcessor::eIdentityStudent);
    virtual ~RoleBase();

    MessageProcessor::eIdentity role() const;
    void setRole(MessageProcessor::eIdentity role);

private:
    // May be a second-device value: 0x81 is not equal to eIdentityTeacher.
    MessageProcessor::eIdentity m_role;
};

#endif // ROLEBASE_H
