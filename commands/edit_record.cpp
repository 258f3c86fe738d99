#include "commands/edit_record.h"

#include "screen/windows.h"

void input_record() { show_error("Unknown Command"); }
void update_record() { show_error("Unknown Command"); }
