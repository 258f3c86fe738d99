#include "print/directory.h"

#include "screen/windows.h"

void directory_command() { show_error("Unknown Command"); }
