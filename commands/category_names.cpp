#include "commands/category_names.h"

#include "screen/windows.h"

void change_category_name() { show_error("Unknown Command"); }
