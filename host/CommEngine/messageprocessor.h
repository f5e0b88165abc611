#ifndef MESSAGEPROCESSOR_H
#define MESSAGEPROCESSOR_H

// The classroom engine's numbers for participants' roles.

#include <QtGlobal>

namespace MessageProcessor {

// The role of a classroom participant. The high bit marks the same role
// joining from a second device.
enum eIdentity : quint8 {
    eIdentityStudent = 0,
    eIdentityTeacher = 1,
    eIdentityAssistant = 2,
    eIdentityAuditor = 3,
    eIdentitySecondDevice = 0x80,
    eIdentityTeacherSecondDevice = 0x81
};

} // namespace MessageProcessor

#endif // MESSAGEPROCESSOR_H
