#ifndef QUORBEL_COMMANDS_EDIT_RECORD_H
#define QUORBEL_COMMANDS_EDIT_RECORD_H

// I: asks the eleven questions and appends a new record.
void input_record();
// U: changes the current record field by field.
void update_record();

#endif  // QUORBEL_COMMANDS_EDIT_RECORD_H
