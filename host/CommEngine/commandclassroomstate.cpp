#include "commandclassroomstate.h"
