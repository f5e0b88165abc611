#include "orumessagebox.h"
