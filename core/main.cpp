#include "core/program.h"

int main() { run_program(); }
