#include "oruwebview.h"
