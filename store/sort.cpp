#include "store/sort.h"

#include <cstring>

#include "store/identity.h"
#include "store/record.h"

namespace {

// Slot of the record being removed while the removal sorts; 0 when none.
// That record sorts after every other, whatever their bytes.
uint16_t removed_slot;

// Scratch of the sort, kept for the whole run: the order of the slots and
// the merge area. The records themselves move in place.
uint16_t order[kMaxSlots];
uint16_t merge_area[kMaxSlots];

// Compares two records byte by byte as unsigned values from byte 0, up to
// the first difference or a 0 byte both hold at the same place, and at most
// 192 bytes: below 0 when a comes first, 0 when they are equal.
// That is strncmp's order exactly (it compares as unsigned char too), and
// the C library's strncmp is many times faster than a loop of our own.
int compare_records(const uint8_t* a, const uint8_t* b) {
  return std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), kRecordSize);
}

// True when the record in slot a must go after the one in slot b.
bool goes_after(uint16_t a, uint16_t b) {
  if (a == removed_slot) return b != removed_slot;
  if (b == removed_slot) return false;
  return compare_records(slot(a), slot(b)) > 0;
}

// Stable merge sort of order[first, last). Equal records keep their order
// because a record of the right half goes first only when strictly smaller.
void merge_sort(int first, int last) {
  if (last - first < 2) return;
  int middle = first + (last - first) / 2;
  merge_sort(first, middle);
  merge_sort(middle, last);
  // Already in order, as after the previous sort: nothing to merge.
  if (!goes_after(order[middle - 1], order[middle])) return;
  int left = first;
  int right = middle;
  int out = first;
  while (left < middle && right < last)
    merge_area[out++] = goes_after(order[left], order[right]) ? order[right++] : order[left++];
  while (left < middle) merge_area[out++] = order[left++];
  while (right < last) merge_area[out++] = order[right++];
  std::memcpy(order + first, merge_area + first, sizeof order[0] * static_cast<size_t>(last - first));
}

}  // namespace

void sort_records(uint16_t removed) {
  removed_slot = removed;
  int n = state.record_count;
  uint16_t shown = state.current_record;
  for (int i = 0; i < n; ++i) order[i] = static_cast<uint16_t>(i + 1);
  merge_sort(0, n);
  // The records before the first that moves stay.
  int first_moved = 0;
  while (first_moved < n && order[first_moved] == first_moved + 1) ++first_moved;
  for (int i = first_moved; i < n; ++i) {
    // The record on display stays the current record in its new slot.
    if (order[i] == shown) state.current_record = static_cast<uint16_t>(i + 1);
  }
  // Each record's identity goes with it.
  move_identities(order, first_moved, n);
  // The rest move in place, a cycle of the order at a time: each record is
  // copied once, and one waits aside while its cycle turns.
  for (int i = first_moved; i < n; ++i) {
    if (order[i] == i + 1) continue;  // in its place, or moved already
    uint8_t waiting[kRecordSize];
    std::memcpy(waiting, slot(static_cast<uint16_t>(i + 1)), kRecordSize);
    int to = i;
    for (;;) {
      int from = order[to] - 1;
      order[to] = static_cast<uint16_t>(to + 1);
      if (from == i) {
        std::memcpy(slot(static_cast<uint16_t>(to + 1)), waiting, kRecordSize);
        break;
      }
      std::memcpy(slot(static_cast<uint16_t>(to + 1)), slot(static_cast<uint16_t>(from + 1)), kRecordSize);
      to = from;
    }
  }
  removed_slot = 0;
}

