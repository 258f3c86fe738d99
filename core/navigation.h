#ifndef QUORBEL_CORE_NAVIGATION_H
#define QUORBEL_CORE_NAVIGATION_H

// V: asks for a record number and shows that record.
void view_record_by_number();
// >: the next record, from the last to the first.
void next_record();
// <: the previous record, from the first to the last.
void previous_record();

#endif  // QUORBEL_CORE_NAVIGATION_H
