#ifndef COMMANDCLASSROOMSTATE_H
#define COMMANDCLASSROOMSTATE_H

// The state of the classroom the host is in: its kind, and whether it is
// the master classroom of a double-teacher class. The host numbers its kinds
// of classroom; plugins only compare the numbers.
typedef int ClassroomType;

// The state of the classroom the host is in.
class CommandClassroomState
{
public:
    CommandClassroomState();
    virtual ~CommandClassroomState();

    ClassroomType getType() const;
    void setType(ClassroomType type);

    // True in the master classroom of a double-teacher class.
    bool isMasterClassroom() const;
    void setMasterClassroom(bool master);

private:
    ClassroomType m_type;
    bool m_masterClassroom;
};

#endif // COMMANDCLASSROOMSTATE_H
