#include "waitingspinnerwidget.h"
