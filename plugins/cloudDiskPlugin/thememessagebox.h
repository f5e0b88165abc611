#ifndef THEMEMESSAGEBOX_H
#define THEMEMESSAGEBOX_H

#include "orumessagebox.h"

#endif // THEMEMESSAGEBOX_H
