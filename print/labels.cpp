#include "print/labels.h"

#include "screen/windows.h"

void labels_command() { show_error("Unknown Command"); }
