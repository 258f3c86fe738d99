// The address record, the record store and the program-wide state of the list.
//
// A record is 192 bytes of fixed-width fields, back to back:
//
//   offset width field
//        0    20 last_name     (the sort compares records from this byte on)
//       20    20 first_name
//       40    20 middle_name
//       60    40 address
//      100    20 city
//      120     2 state
//      122     5 zip_code
//      127    13 phone_number
//      140    10 birthday
//      150    40 notes
//      190     1 categories    (bit k set: the record is in category k + 1)
//      191     1 reserved      (0 in every record the program builds)
//
// A text field holds its characters from its first byte on and 0 bytes after
// them; a field that uses its whole width has no 0 byte, so every reader
// bounds a field by its width.
//
// The store is one block of memory seen as 192-byte slots. Slot 0 holds the
// image of the data file's header block; slots 1 to record_count hold the
// records in list order. The capacity counts slot 0.
//
// The memory panel describes the store in a model of the old PC's memory:
// one address space from 0, in which the program's own 2,688 paragraphs
// (43,008 bytes) come first and the store's block follows at once. So
// store_base is 43,008, and the panel's Total, the address just past the
// store, is 43,008 + the store's size: 698,368 with the full block.
#ifndef QUORBEL_STORE_RECORD_H
#define QUORBEL_STORE_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int kRecordSize = 192;

// Paragraphs of 16 bytes, the unit in which the store's block is counted.
constexpr int kParagraph = 16;
constexpr uint16_t kStoreRequestParagraphs = 40960;  // 655,360 bytes
constexpr uint16_t kProgramParagraphs = 2688;        // 43,008 bytes kept by the program
// The most slots a store can have: the full block.
constexpr int kMaxSlots = kStoreRequestParagraphs * kParagraph / kRecordSize;

using CategoryMask = uint8_t;

struct AddressRecord {
  char last_name[20];
  char first_name[20];
  char middle_name[20];
  char address[40];
  char city[20];
  char state[2];
  char zip_code[5];
  char phone_number[13];
  char birthday[10];
  char notes[40];
  CategoryMask categories;
  uint8_t reserved;
};
static_assert(sizeof(AddressRecord) == kRecordSize, "a record is 192 bytes");
static_assert(offsetof(AddressRecord, address) == 60, "record layout");
static_assert(offsetof(AddressRecord, zip_code) == 122, "record layout");
static_assert(offsetof(AddressRecord, notes) == 150, "record layout");
static_assert(offsetof(AddressRecord, categories) == 190, "record layout");


// The working copy of the record on display: each buffer one byte longer
// than its field, the last byte always 0, so each is a terminated string.
struct CurrentRecord {
  char last_name[21];
  char first_name[21];
  char middle_name[21];
  char address[41];
  char city[21];
  char state[3];
  char zip_code[6];
  char phone_number[14];
  char birthday[11];
  char notes[41];
  CategoryMask categories;
};

constexpr int kCategoryCount = 8;
constexpr int kCategoryNameLength = 10;

// Eight names of up to 10 characters, each followed by a 0 byte.
struct CategoryTable {
  char names[kCategoryCount][kCategoryNameLength + 1];  // names[0] is category 1
};

// The data file's first block, the header, and slot 0 of the store.
struct FileHeader {
  uint8_t count[2];         // records in the file; not read back: the whole blocks decide
  uint8_t day;              // the stamp of the last save, in this order:
  uint8_t month;            //   day, month, year, minute, hour
  uint8_t year[2];
  uint8_t minute;
  uint8_t hour;
  uint8_t record_size[2];   // 192
  char category_names[kCategoryCount][kCategoryNameLength];  // 0-padded
  uint8_t reserved[102];    // 0
};
static_assert(sizeof(FileHeader) == kRecordSize, "the header is one block");
static_assert(offsetof(FileHeader, record_size) == 8, "header layout");
static_assert(offsetof(FileHeader, category_names) == 10, "header layout");
static_assert(offsetof(FileHeader, reserved) == 90, "header layout");

struct Timestamp {
  uint16_t day;
  uint16_t month;
  uint16_t year;
  uint16_t hour;
  uint16_t minute;
};

struct ProgramState {
  uint16_t record_count;      // records in the list; at most capacity - 1
  uint16_t current_record;    // record on display; 0 addresses slot 0
  uint16_t capacity;          // slots in the store, slot 0 included
  uint32_t store_base;        // address of the store in the program's memory model
  uint16_t store_paragraphs;  // size of the store's block in paragraphs
  uint8_t modified;           // set by every change to the list or a name; never cleared
  Timestamp last_update;      // the moment of the last save
};

// Program-wide state, alive for the whole run.
extern ProgramState state;
extern CurrentRecord current;
extern CategoryTable category_table;
extern uint8_t record_buffer[kRecordSize];  // scratch shared by load, save, input, prompts
extern uint8_t* store_memory;               // the store's block

// The 192 bytes of slot k. The caller keeps k below the capacity.
inline uint8_t* slot(uint16_t k) { return store_memory + static_cast<size_t>(k) * kRecordSize; }
inline AddressRecord* record_slot(uint16_t k) { return reinterpret_cast<AddressRecord*>(slot(k)); }
void read_slot(uint16_t k, uint8_t* buffer);
void write_slot(uint16_t k, const uint8_t* buffer);

// The outcome of obtaining the store at start-up.
enum class StoreResult { Obtained, Refused };

// Asks for 40,960 paragraphs and, when refused, for the largest block the
// system offers. A block with no room for slot 0 counts as refused.
StoreResult obtain_record_store();

// Capacity rule: whole 192-byte slots in the block, slot 0 included.
inline uint16_t capacity_for(uint16_t paragraphs) { return paragraphs / 12; }

// Leaves every slot from 0 to capacity - 1 zero bytes. Its first call after
// obtain_record_store writes nothing: the system gives the block zeroed, and
// pages never written cost no memory.
void clear_store();

// Unpacks record number current_record into the working copy; record number
// 0 instead takes the last-update stamp and the category names from slot 0.
void unpack_current_record();
// Takes the last-update stamp and the category names from slot 0.
void unpack_header();

// The mask of the digits 1 to 8 among the bytes of `digits`: "138" is
// categories 1, 3 and 8. Every other byte, 0 bytes among them, is ignored.
// Inline: the codecs use it without the store.
inline CategoryMask category_mask_from_digits(std::string_view digits) {
  CategoryMask mask = 0;
  for (char c : digits)
    if (c >= '1' && c <= '8') mask = static_cast<CategoryMask>(mask | 1u << (c - '1'));
  return mask;
}
// The same over the first `length` bytes of text; none when length <= 0.
inline CategoryMask category_mask_from_digits(int16_t length, const char* text) {
  return length > 0 ? category_mask_from_digits(std::string_view(text, static_cast<size_t>(length))) : 0;
}

// Sets the program-wide state to what it is before start-up.
void reset_record_state();

#endif  // QUORBEL_STORE_RECORD_H
