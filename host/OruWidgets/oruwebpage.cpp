#include "oruwebpage.h"
