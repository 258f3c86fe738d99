#include "core/navigation.h"

#include "screen/windows.h"

void view_record_by_number() { show_error("Unknown Command"); }
void next_record() { show_error("Unknown Command"); }
void previous_record() { show_error("Unknown Command"); }
