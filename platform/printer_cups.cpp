#include "platform/printer.h"

bool printer_available() { return false; }

bool printer_send_job(const char*, const char*, size_t) { return false; }
