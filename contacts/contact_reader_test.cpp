/*
 * Runs contact files through decoding, format detection, reading and mapping, and compares the
 * records, losses, errors and cards that come out with tables of expected values. import_bytes is
 * the path nearly every test takes; a few go straight to the row reader or the format detector.
 * Fixture files stand for what different programs write, while short inline texts pin down one
 * rule at a time. The last tests look at the cards made from rows, and one reads those cards back
 * through the same path to see that the record survives.
 */
#include "contacts/categories.h"
#include "contacts/contact_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contacts/charset.h"
#include "contacts/csv_reader.h"
#include "contacts/csv_rows.h"
#include "contacts/map_record.h"
#include "contacts/row_card.h"
#include "contacts/transliterate.h"
#include "platform/cp437.h"

namespace {

// Opened as binary so that line ends and byte-order marks arrive untouched. A file that cannot be
// opened gives an empty string, which file_text_as_utf8 refuses, so the mistake shows up as a
// failed expectation in import_bytes.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QUORBEL_CONTACTS_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Imported {
  AddressRecord record;
  MappedContact mapped;
  int line;  // where the contact began
};

// What one import gave. Contacts read before a malformed one stay in the list beside the error.
// When start_reading refuses the text, format and layout are left unset, so a test that expects
// such an error should compare nothing but the error.
struct Outcome {
  std::vector<Imported> contacts;
  CategoryTable table{};
  std::string error;  // "line N: what", when malformed
  ContactFormat format;
  CsvLayout layout;
  Charset charset;
  std::vector<std::string> not_read;  // CSV: the columns that held what no role reads
  std::vector<std::string> cards;     // each contact's card: a vCard's own, the one a row makes
};

// Takes a file's bytes the whole way to records. The text may be a view of `bytes` or of
// `converted`, so both have to outlive the reader, which they do by living until the function
// returns. An error becomes "line N: what", the form the tests compare.
Outcome import_bytes(const std::string& bytes, ContactFormat format = ContactFormat::Auto) {
  Outcome out;
  std::string converted, error;
  std::string_view text;
  EXPECT_TRUE(file_text_as_utf8(format, bytes, converted, text, out.charset, error)) << error;
  ContactReader reader;
  if (!start_reading(reader, text, format)) {
    out.error = "line " + std::to_string(reader.error_line) + ": " + reader.error;
    return out;
  }
  // One contact serves every round. Its views hold only until the next read, so whatever the
  // outcome keeps has to be copied out within the round.
  Contact contact;
  for (;;) {
    Imported one;
    ReadStep step = read_contact(reader, contact);
    if (step == ReadStep::End) break;
    // Reading ends at the first malformed contact, and nothing of that contact is mapped or added.
    if (step == ReadStep::Malformed) {
      out.error = "line " + std::to_string(reader.error_line) + ": " + reader.error;
      break;
    }
    map_contact(contact, one.record, one.mapped);
    // Replaced at every row rather than added to, so the reader's answer at the last row has to
    // cover the earlier rows as well.
    if (reader.format == ContactFormat::Csv) out.not_read = csv_columns_not_read(reader);
    // The names go into the table before any category is looked up by name, so a contact that
    // brings its own table is matched against it.
    if (contact.has_category_names) adopt_category_names(contact, out.table);
    // Numbers say exactly which slots the record had, so they win over names. Looking names up is
    // for contacts without numbers, and it works on the table that is shared by the whole file.
    if (contact.has_category_numbers)
      one.record.categories = contact.category_numbers;
    else
      one.record.categories = categories_by_name(contact, out.table, one.mapped);
    one.line = contact.line;
    out.contacts.push_back(one);
    // A vCard contact already has its card in `source`, copied here because the view does not
    // last. A row of Quorbel's own CSV takes this branch too and its card comes out empty; any
    // other row or abook entry has one built from its values and the mapped record.
    out.cards.push_back(reader.format == ContactFormat::Vcard || contact.quorbel_own
                            ? std::string(contact.source)
                            : card_of_row(contact, reader.row_values, one.record));
  }
  out.format = reader.format;
  out.layout = reader.layout;
  return out;
}

// A field as UTF-8, for readable expectations.
std::string text(const char* field, size_t width) {
  std::string out;
  append_field_utf8(field, width, out);
  return out;
}
// The width is that of the field's own array, so a value that fills its field needs no terminator
// and a changed field size needs no change here.
#define FIELD(r, f) text((r).f, sizeof(r).f)

// Lists the categories as slot:name with slots counted from 1. Bits 0 and 2 with Family and Work
// in those slots give "1:Family,3:Work". The slot is part of the text so that a category landing
// in the wrong place fails a test even when its name is right.
std::string category_names(const AddressRecord& r, const CategoryTable& table) {
  std::string out;
  for (int k = 0; k < kCategoryCount; ++k) {
    if ((r.categories & (1u << k)) == 0) continue;
    if (!out.empty()) out.push_back(',');
    out.append(std::to_string(k + 1)).append(":").append(text(table.names[k], 10));
  }
  return out;
}

}  // namespace

// Each fixture is in the shape one program writes; each row one contact of
// it as the record it becomes.
TEST(ContactFixtures, EachProgramsShapeMapsOntoRecords) {
  // What one contact should become. `zip` is what fits the record and `postcode_cut` the whole
  // postcode when it did not fit: "80-82" and "80-827", or "H3B 1" and "H3B 1K9". It is empty when
  // nothing was cut. `replaced` counts characters put in place of ones the record could not hold,
  // and `shortened` names the fields that lost their end.
  struct Case {
    const char* file;
    size_t index;
    const char* last;
    const char* first;
    const char* middle;
    const char* address;
    const char* city;
    const char* state;
    const char* zip;
    const char* phone;
    const char* birthday;
    const char* notes;
    const char* categories;
    const char* lost;
    const char* postcode_cut;
    int replaced;
    const char* shortened;
  } cases[] = {
      // Android 2.1: quoted-printable UTF-8 with soft line breaks, inside the postcode too.
      {"android_21.vcf", 0, "Walesa", "Lech", "", "ul. Dluga 5", "Gdansk", "", "80-82", "022-555-0102", "",
       "Spotkanie w Srode o 10:00 w biurze przy ", "", "e-mail, country, second phone", "80-827", 6, "notes"},
      {"android_21.vcf", 1, "Müller", "Jürgen", "", "", "", "", "", "015123456789", "", "", "", "second phone", "", 0,
       ""},
      // iPhone: grouped ADR with type=pref, the state written out, Apple's year-less birthday.
      {"iphone_30.vcf", 0, "Appleseed", "Johnny", "Q.", "42 Orchard Lane, Apt 3", "San Jose", "CA", "95112",
       "(408)555-0101", "--07-04", "Met at WWDC, 2019; likes apples", "1:Friends,2:Work",
       "e-mail, organisation, country, second address, second phone, photo, name prefix or suffix", "", 0, ""},
      {"iphone_30.vcf", 1, "Acme Corporation", "", "", "", "", "", "", "800 555 0199", "", "", "", "organisation", "",
       0, ""},
      // Outlook 2.1: Windows-1252 quoted-printable, a LABEL over several lines, a card with a LABEL only.
      {"outlook_21.vcf", 0, "Tremblay", "Marie", "Élise", "1200 Rue Sainte-Catherine O.", "Montréal", "QC", "H3B 1",
       "(514)555-0124", "", "", "", "e-mail, organisation, title, country, second phone", "H3B 1K9", 0, ""},
      {"outlook_21.vcf", 1, "Okafor", "Chidi", "", "77 Lagos Avenue", "Houston", "TX", "77002", "713.555.0177",
       "1975-09-23", "", "", "", "", 0, ""},
      // Lotus Notes: no preferred address or phone, a long number squeezed and then cut.
      {"lotus_notes.vcf", 0, "Rossi", "Giulia", "", "Via Roma 10", "Torino", "TO", "10121", "+390115551234", "", "", "",
       "organisation, title, country, second address, second phone, name prefix or suffix", "", 0,
       "phone +39 011 555 1234 int. 22"},
      // Evolution: LF line ends, a folded NOTE, a county that is no state.
      {"evolution.vcf", 0, "O'Brien", "Siobhán", "", "14 Harbour Road", "Dún Laoghaire", "Co", "A96 X", "+35315550140",
       "1980-02-29", "Allergic to peanuts. Prefers calls in th", "1:Family,2:Friends", "country, second phone",
       "A96 X2K4", 0, "state, notes"},
      // Thunderbird 4.0: PREF=1, VALUE=TEXT, a basic-format date.
      {"thunderbird.vcf", 0, "Doe", "Jane", "Ann", "5 Main St", "Springfield", "IL", "62704", "217 555 0199",
       "1990-01-15", "Book club Thursdays", "", "e-mail, second phone", "", 0, ""},
      // Gmail: Google's own group left out; a formatted name alone, split.
      {"gmail.vcf", 0, "Muñoz", "Carlos", "", "Calle Mayor 1", "Madrid", "", "28013", "+34600555101", "", "",
       "1:Amigos", "e-mail, website, country", "", 0, ""},
      {"gmail.vcf", 1, "van der Berg", "Amelia", "", "", "", "", "", "", "", "", "", "e-mail", "", 0, ""},
      // BlackBerry: a byte-order mark, N with two parts, a province written out.
      {"blackberry.vcf", 0, "Smith", "Bob", "", "100 King St W", "Toronto", "ON", "M5X 1", "905-555-9876", "", "", "",
       "country, second phone", "M5X 1A9", 0, ""},
      // Google's current CSV: labels, " ::: " in a cell, a quoted line break.
      {"google_current.csv", 0, "Sharma", "Priya", "", "12 Palm Ave, Unit 4", "Palo Alto", "CA", "94301",
       "650-555-0144", "1988-11-05", "Loves chess, hates rain", "1:Chess Club,2:Family",
       "e-mail, organisation, country, second phone", "", 0, ""},
      {"google_current.csv", 1, "O'Neil", "Tom", "", "", "", "", "", "", "--03-17", "Said \"hi\" at the party", "",
       "nickname", "", 0, ""},
      // Google's older CSV: Group Membership, a formatted name alone.
      {"google_old.csv", 0, "Chen", "Wei", "", "88 Mott Street", "New York", "NY", "10013", "212-555-0111",
       "1979-06-30", "", "1:Coworkers", "e-mail, country, second phone", "", 0, ""},
      {"google_old.csv", 1, "Lima", "Ana", "", "", "", "", "", "", "", "", "", "", "", 0, ""},
      // Outlook CSV in Windows-1252: US dates, categories with semicolons, the euro sign.
      {"outlook.csv", 0, "Lefèvre", "François", "", "5 Rue du Pain", "Québec", "QC", "G1R 4", "(418)555-0190",
       "1965-03-12", "Croissants EUR2 each", "1:Suppliers,2:Golf",
       "e-mail, organisation, country, name prefix or suffix", "G1R 4P5", 1, ""},
      {"outlook.csv", 1, "Hopper", "Grace", "M.", "1 Navy Way, Building 2", "Arlington", "VA", "22202", "703-555-0106",
       "1906-12-09", "", "3:Heroes", "country, second phone", "", 0, ""},
      // UTF-16 with its byte-order mark, and letters the code page lacks.
      {"utf16.csv", 0, "Kierkegaard", "Soren", "", "Norregade 7", "Kobenhavn", "", "1165", "+4533123456", "", "", "",
       "", "", 3, ""},
      // Thunderbird CSV: two address lines, the birthday in three columns.
      {"thunderbird.csv", 0, "Ivanova", "Olga", "", "Tverskaya 7, kv. 12", "Moskva", "", "12500", "+74955550123",
       "1985-04-07", "", "", "e-mail, country", "125009", 0, ""},
      // Quorbel's own CSV: category numbers and the table of names, birthdays as they are.
      {"quorbel.csv", 0, "Smith", "John", "Quincy", "12 Elm St", "Springfield", "IL", "62704", "555-1234", "1961-05-04",
       "Quiet, kind", "1:Family,3:Work", "", "", 0, ""},
      {"quorbel.csv", 1, "Doe", "Jane", "", "1 Main St, Apt 2", "Boston", "MA", "02108", "", "spring 70", "", "3:Work",
       "", "", 0, ""},
      // abook: a single name, groups, the anniversary as the birthday.
      {"addressbook", 0, "Ulrich", "Lars", "", "Hovedgaden 1, 2. sal", "Gentofte", "", "2820", "+45 3965 1234",
       "1963-12-26", "Metal", "1:music,2:friends", "e-mail, nickname, country, second phone", "", 0, ""},
      {"addressbook", 1, "Björk", "", "", "", "Reykjavík", "", "", "", "", "", "", "", "", 0, ""},
  };
  std::string last_file;
  Outcome o;
  for (const Case& c : cases) {
    // A file is imported once for a run of neighbouring rows, so rows of the same file belong
    // together. The first row always imports, since last_file starts empty.
    if (last_file != c.file) {
      o = import_bytes(fixture(c.file));
      last_file = c.file;
      EXPECT_EQ("", o.error) << c.file;
    }
    SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.index));
    // Stops the test before the index below could run past the contacts found.
    ASSERT_LT(c.index, o.contacts.size());
    const Imported& i = o.contacts[c.index];
    const AddressRecord& r = i.record;
    // Expected of single names too: "Björk" alone counts as a name and goes into the last name.
    EXPECT_TRUE(i.mapped.has_name);
    EXPECT_EQ(c.last, FIELD(r, last_name));
    EXPECT_EQ(c.first, FIELD(r, first_name));
    EXPECT_EQ(c.middle, FIELD(r, middle_name));
    EXPECT_EQ(c.address, FIELD(r, address));
    EXPECT_EQ(c.city, FIELD(r, city));
    EXPECT_EQ(c.state, FIELD(r, state));
    EXPECT_EQ(c.zip, FIELD(r, zip_code));
    EXPECT_EQ(c.phone, FIELD(r, phone_number));
    EXPECT_EQ(c.birthday, FIELD(r, birthday));
    EXPECT_EQ(c.notes, FIELD(r, notes));
    // The table is the one left after the whole file, and slots carry on from contact to contact:
    // in outlook.csv the first contact takes 1 for Suppliers and 2 for Golf, so the second one's
    // Heroes is 3.
    EXPECT_EQ(c.categories, category_names(r, o.table));
    EXPECT_EQ(c.lost, lost_text(i.mapped.lost));
    EXPECT_EQ(c.postcode_cut, i.mapped.postcode);
    EXPECT_EQ(c.replaced, i.mapped.replaced);
    EXPECT_EQ(c.shortened, i.mapped.shortened_fields);
  }
}

TEST(ContactFixtures, FormatCharsetAndLayoutComeFromTheContent) {
  struct Case {
    const char* file;
    ContactFormat format;
    Charset charset;
    CsvLayout layout;
    size_t contacts;
  } cases[] = {
      {"android_21.vcf", ContactFormat::Vcard, Charset::Utf8, CsvLayout::Other, 2},
      {"blackberry.vcf", ContactFormat::Vcard, Charset::Utf8, CsvLayout::Other, 1},
      {"google_current.csv", ContactFormat::Csv, Charset::Utf8, CsvLayout::GoogleCurrent, 2},
      {"google_old.csv", ContactFormat::Csv, Charset::Utf8, CsvLayout::GoogleOld, 2},
      {"outlook.csv", ContactFormat::Csv, Charset::Windows1252, CsvLayout::Outlook, 2},
      {"thunderbird.csv", ContactFormat::Csv, Charset::Utf8, CsvLayout::Thunderbird, 1},
      {"quorbel.csv", ContactFormat::Csv, Charset::Utf8, CsvLayout::Quorbel, 2},
      {"utf16.csv", ContactFormat::Csv, Charset::Utf16Le, CsvLayout::Other, 1},
      {"addressbook", ContactFormat::Abook, Charset::Utf8, CsvLayout::Other, 2},
  };
  for (const Case& c : cases) {
    Outcome o = import_bytes(fixture(c.file));
    EXPECT_EQ(c.format, o.format) << c.file;
    EXPECT_EQ(c.charset, o.charset) << c.file;
    // A layout means something only for CSV. The other rows of the table carry Other just to fill
    // the column.
    if (c.format == ContactFormat::Csv) {
      EXPECT_EQ(c.layout, o.layout) << c.file;
    }
    EXPECT_EQ(c.contacts, o.contacts.size()) << c.file;
  }
}

// The number is the line a user should look at, which depends on the error: a second BEGIN is
// reported where it stands, a quote left open at the record it began in, not at the end of the
// file where the reader gave up.
TEST(ContactFixtures, MalformedFilesNameTheLine) {
  struct Case {
    const char* file;
    const char* error;
  } cases[] = {
      {"malformed_no_end.vcf", "line 6: BEGIN inside a card that has no END:VCARD yet"},
      {"malformed_colon.vcf", "line 8: a line with no ':' between property name and value"},
      {"malformed_quote.csv", "line 3: text after the closing quote of a field"},
      {"malformed_open.csv", "line 3: a quoted field that begins in this record is never closed"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, import_bytes(fixture(c.file)).error) << c.file;
}

// The hard parts of vCard, one small card each.
TEST(VcardReader, HardParts) {
  // `what` names the rule, for the failure message. In the 3.0 folding case the line after "abc"
  // starts with two blanks; one marks the fold and goes, the other stays, and the tab before "ghi"
  // goes as well, giving "abc defghi". In 2.1 the single blank is kept: "abc def". For
  // quoted-printable, "one=" at a line's end joins the next line and "=3D" is an equals sign,
  // giving "onetwo=three". An escaped semicolon does not split N, so "a\;b" is one last name.
  struct Case {
    const char* what;
    const char* card;
    const char* last;
    const char* first;
    const char* address;
    const char* phone;
    const char* notes;
  } cases[] = {
      {"3.0 folding drops the one blank",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Long;Fold\r\nNOTE:abc\r\n  def\r\n\tghi\r\nEND:VCARD\r\n", "Long", "Fold", "",
       "", "abc defghi"},
      {"2.1 folding keeps it", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Long;Fold\r\nNOTE:abc\r\n def\r\nEND:VCARD\r\n", "Long",
       "Fold", "", "", "abc def"},
      {"escapes", "BEGIN:VCARD\nVERSION:3.0\nN:a\\;b;c\\,d\nNOTE:x\\ny\\\\z\\,\nEND:VCARD\n", "a;b", "c,d", "", "",
       "x y\\z,"},
      {"quoted-printable soft breaks",
       "BEGIN:VCARD\nVERSION:2.1\nN:QP;Soft\nNOTE;ENCODING=QUOTED-PRINTABLE:one=\ntwo=3Dthree\nEND:VCARD\n", "QP",
       "Soft", "", "", "onetwo=three"},
      {"ISO-8859-1 quoted-printable",
       "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:G=F6del;Kurt\nEND:VCARD\n", "Gödel", "Kurt", "",
       "", ""},
      {"a card without N", "BEGIN:VCARD\nVERSION:3.0\nFN:Mary Ann Evans\nEND:VCARD\n", "Evans", "Mary", "", "", ""},
      {"last name first", "BEGIN:VCARD\nVERSION:3.0\nFN:Evans\\, Mary Ann\nEND:VCARD\n", "Evans", "Mary", "", "", ""},
      {"preferred ADR and TEL over home",
       "BEGIN:VCARD\nVERSION:3.0\nN:P;Q\nADR;TYPE=HOME:;;Home St;;;;\nADR;TYPE=WORK,PREF:;;Work "
       "St;;;;\nTEL;TYPE=HOME:111\nTEL;TYPE=CELL:222\nTEL;TYPE=WORK;TYPE=PREF:333\nEND:VCARD\n",
       "P", "Q", "Work St", "333", ""},
      {"home, then cell",
       "BEGIN:VCARD\nVERSION:3.0\nN:P;Q\nTEL;TYPE=WORK:111\nTEL;TYPE=CELL:222\nADR;TYPE=WORK:;;Work "
       "St;;;;\nADR;TYPE=HOME:;;Home St;;;;\nEND:VCARD\n",
       "P", "Q", "Home St", "222", ""},
      {"4.0 PREF ranks", "BEGIN:VCARD\nVERSION:4.0\nN:P;Q\nTEL;PREF=2:222\nTEL;PREF=1;VALUE=uri:tel:111\nEND:VCARD\n",
       "P", "Q", "", "111", ""},
      {"lower-case names, quoted parameters",
       "begin:vcard\nversion:3.0\nn:low;case\nadr;type=\"home,pref\":;;1 A St;;;;\nend:vcard\n", "low", "case",
       "1 A St", "", ""},
  };
  for (const Case& c : cases) {
    Outcome o = import_bytes(c.card);
    ASSERT_EQ("", o.error) << c.what;
    // Each text holds exactly one card, so a second contact would mean that a fold or soft break
    // was taken for a card's end.
    ASSERT_EQ(1u, o.contacts.size()) << c.what;
    const AddressRecord& r = o.contacts[0].record;
    EXPECT_EQ(c.last, FIELD(r, last_name)) << c.what;
    EXPECT_EQ(c.first, FIELD(r, first_name)) << c.what;
    EXPECT_EQ(c.address, FIELD(r, address)) << c.what;
    EXPECT_EQ(c.phone, FIELD(r, phone_number)) << c.what;
    EXPECT_EQ(c.notes, FIELD(r, notes)) << c.what;
  }
}

TEST(VcardReader, SeveralCardsAndBlankLinesBetween) {
  Outcome o = import_bytes("\r\nBEGIN:VCARD\r\nN:A;B\r\nEND:VCARD\r\n\r\nBEGIN:VCARD\r\nN:C;D\r\nEND:VCARD");
  EXPECT_EQ("", o.error);
  ASSERT_EQ(2u, o.contacts.size());
  EXPECT_EQ(2, o.contacts[0].line);
  EXPECT_EQ(6, o.contacts[1].line);
}

TEST(VcardReader, MalformedCards) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"BEGIN:VCARD\nN:A;B\n", "line 1: the card begun here has no END:VCARD"},
      {"N:A;B\n", "line 1: text outside a card"},
      {"BEGIN:VCARD\nEND:VCARD\nEND:VCARD\n", "line 3: END:VCARD without BEGIN:VCARD"},
      {"BEGIN:VCALENDAR\n", "line 1: BEGIN of something that is not a vCard"},
  };
  // The format is given because Auto would take two of these texts for CSV: neither "N:A;B" nor
  // "BEGIN:VCALENDAR" starts with BEGIN:VCARD.
  for (const Case& c : cases) EXPECT_EQ(c.error, import_bytes(c.text, ContactFormat::Vcard).error) << c.text;
}

// RFC 4180's nasty rows, straight from the row reader.
TEST(CsvReader, Rows) {
  // A quote counts as quoting only at the start of a cell, so a"b keeps its quote. Inside quotes,
  // commas and line ends belong to the value and a doubled quote stands for one. Empty lines
  // before a row are skipped, yet a line holding just "" is a row with one empty cell.
  struct Case {
    const char* text;
    std::vector<std::string> cells;
  } cases[] = {
      {"a,b,c\r\n", {"a", "b", "c"}},
      {"\"a,b\",\"say \"\"hi\"\"\",c\n", {"a,b", "say \"hi\"", "c"}},
      {"\"line\r\nbreak\",x", {"line\r\nbreak", "x"}},
      {",,\n", {"", "", ""}},
      {"\n\r\nlast,row", {"last", "row"}},
      {"a\"b,c\n", {"a\"b", "c"}},
      {"\"\"\n", {""}},
  };
  for (const Case& c : cases) {
    // The reader is set up by hand with only the text's bounds. start_reading would take the first
    // row as a header and refuse it for naming no name column.
    ContactReader r;
    r.at = c.text;
    r.end = c.text + std::strlen(c.text);
    ASSERT_EQ(ReadStep::Contact, read_csv_row(r)) << c.text;
    std::vector<std::string> got;
    // The cells lie end to end in one string and cell_ends holds where each one stops. "a,b,c" is
    // "abc" with ends 1, 2 and 3; ",," is an empty string with 0 three times. Each cell begins
    // where the one before it ended.
    uint32_t begin = 0;
    for (uint32_t e : r.cell_ends) {
      got.push_back(r.cells.substr(begin, e - begin));
      begin = e;
    }
    EXPECT_EQ(c.cells, got) << c.text;
    // A second read finds nothing: the line end that closes a row does not begin another, empty
    // one.
    EXPECT_EQ(ReadStep::End, read_csv_row(r)) << c.text;
  }
}

// The separator comes from the header too. Of the four columns it is First Name and Last Name that
// give the name, so the record gets "Meier" from the fourth cell and not "y" from under Nachname.
TEST(CsvReader, HeaderDecidesAndSemicolonsWork) {
  Outcome o = import_bytes("Vorname;Nachname;First Name;Last Name\nx;y;Hans;Meier\n");
  ASSERT_EQ(1u, o.contacts.size());
  EXPECT_EQ("Meier", FIELD(o.contacts[0].record, last_name));
  EXPECT_EQ(
      "line 1: the header row names no name column (such as First Name, Last Name or Name): not a contacts CSV file",
      import_bytes("a,b,c\n1,2,3\n").error);
  EXPECT_EQ("line 3: a record of 4 fields, but the header names 2",
            import_bytes("First Name,Last Name\nA,B\nC,D,E,F\n").error);
  // Excess fields that are empty, as in "A,B,,", do no harm and the row is accepted.
  EXPECT_EQ(1u, import_bytes("First Name,Last Name\nA,B,,\n").contacts.size());
}

// A file that is no one's contacts (a PDF, a letter, a Word file) is
// called that, not a CSV file with the wrong columns; one that is a CSV
// file, or was asked to be read as one, hears about its columns.
TEST(CsvReader, WhatIsNoContactsFileAtAllIsCalledThat) {
  const std::string not_contacts =
      "not a contacts file: a vCard begins with BEGIN:VCARD, an abook file with [format], a CSV file with a header "
      "row that names its columns "
      "(such as First Name, Last Name or Name)";
  const std::string no_name_column =
      "line 1: the header row names no name column (such as First Name, Last Name or Name): not a contacts CSV file";
  // The format is part of the case because it changes the message: "%PDF-1.4" is no contacts file
  // at all under Auto, but lacks a name column when CSV was asked for. "a,b,c" looks enough like
  // CSV to get the column message even under Auto. The text starting with PK is built with its
  // length, 42, because it contains zero bytes and a plain literal would end at the first of them,
  // after five bytes.
  struct Case {
    std::string bytes;
    ContactFormat format;
    std::string error;
  } cases[] = {
      {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", ContactFormat::Auto, "line 1: " + not_contacts},
      {"Dear Ann\nSee you on Sunday.\n", ContactFormat::Auto, "line 1: " + not_contacts},
      {std::string("PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0word/document.xml, and more\n", 42), ContactFormat::Auto,
       "line 1: binary data, " + not_contacts},
      {"a,b,c\n1,2,3\n", ContactFormat::Auto, no_name_column},
      {"%PDF-1.4\n", ContactFormat::Csv, no_name_column},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, import_bytes(c.bytes, c.format).error) << c.bytes;
}

// A fixed address's postcode by any program's name for it, after any
// address's word.
TEST(CsvReader, PostcodeColumnsByEveryName) {
  // Both names in a pair begin with the same address word, Home, Work, Business or Other, so that
  // city and postcode go to one address. "home post code" shows that letter case does not matter.
  struct Case {
    const char *city, *postcode;
  } cases[] = {
      {"Home City", "Home Zip"},        {"Home City", "Home Postal Code"},     {"Home City", "Home ZIP Code"},
      {"Home City", "Home Postcode"},   {"Home City", "Home ZipCode"},         {"Home City", "home post code"},
      {"Work City", "Work Zip"},        {"Business City", "Business Postal Code"}, {"Other City", "Other Zip Code"},
      {"Home City", "Home Zip/Postal Code"}, {"Work City", "Work Postcode"},
  };
  for (const Case& c : cases) {
    // The blank before 94043 is deliberate: it is the file's layout, and the record must hold the
    // number without it.
    Outcome o = import_bytes(std::string("First Name,Last Name,") + c.city + "," + c.postcode +
                             "\r\nAda,Byron,Springfield, 94043\r\n");
    ASSERT_EQ(1u, o.contacts.size()) << c.postcode;
    EXPECT_EQ("94043", FIELD(o.contacts[0].record, zip_code)) << c.postcode;
    EXPECT_EQ("Springfield", FIELD(o.contacts[0].record, city)) << c.postcode;
    // A postcode column that no role took would be listed here, since its cell holds something.
    EXPECT_TRUE(o.not_read.empty()) << c.postcode;
  }
}

// A column no role reads is named when a row held something in it; a
// value's label goes with its value.
TEST(CsvReader, ColumnsNotReadAreNamed) {
  // Custom 1 and Custom 4 hold something in Ada's row, Custom 3 and the eighth column in Bo's.
  // Custom 2 and Spouse stay empty in both rows, and the lone blank in Bo's Custom 4 is not a
  // value.
  Outcome o = import_bytes(
      "First Name,Last Name,Custom 1,Custom 2,Custom 3,Custom 4,Spouse,,E-mail 1 - Type,E-mail 1 - Value,"
      "E-mail Type,E-mail Display Name,Address 1 - Formatted\r\n"
      "Ada,Byron,left-handed,,,blue,,,* Home,ada@example.com,SMTP,Ada (ada@example.com),1 Elm St\r\n"
      "Bo,Byron,,,tall, ,,x,,,,,\r\n");
  ASSERT_EQ(2u, o.contacts.size());
  // The order is that of the header, not of discovery: Custom 3 turns up only in the second row
  // and is still listed before Custom 4. A column without a name is known by its position, counted
  // from 1.
  EXPECT_EQ((std::vector<std::string>{"Custom 1", "Custom 3", "Custom 4", "column 8 (no name)"}), o.not_read);
}

TEST(ContactFormat, DetectedFromContent) {
  EXPECT_EQ(ContactFormat::Vcard, detect_contact_format("\r\n  begin:vcard\r\n"));
  EXPECT_EQ(ContactFormat::Abook, detect_contact_format("# abook addressbook file\n\n[format]\n"));
  // A numbered section is enough, for an abook file that has no [format] section in front.
  EXPECT_EQ(ContactFormat::Abook, detect_contact_format("[0]\nname=x\n"));
  // A comma in place of the colon makes it an ordinary header row.
  EXPECT_EQ(ContactFormat::Csv, detect_contact_format("BEGIN,VCARD\n"));
  // Empty text falls through to CSV, the answer when nothing else fits.
  EXPECT_EQ(ContactFormat::Csv, detect_contact_format(""));
}

namespace {

// A CSV row's or an abook entry's card, read back as a vCard, makes the
// record the row made: the record stays a view of its card.
TEST(RowCard, ReadBackItMakesTheRecordTheRowMade) {
  // quorbel.csv is left out because its rows get no card, which would fail the check for an empty
  // one below.
  for (const char* name : {"google_current.csv", "google_old.csv", "outlook.csv", "thunderbird.csv", "utf16.csv",
                           "addressbook"}) {
    Outcome rows = import_bytes(fixture(name));
    ASSERT_FALSE(rows.contacts.empty()) << name;
    for (size_t i = 0; i < rows.contacts.size(); ++i) {
      const std::string& card = rows.cards[i];
      ASSERT_FALSE(card.empty()) << name;
      // The second import starts from the card alone, with a new table, so whatever the record
      // needs must have been written into the card.
      Outcome back = import_bytes(card, ContactFormat::Vcard);
      ASSERT_EQ(1u, back.contacts.size()) << name << "\n" << card << back.error;
      // These are copies, because their categories are wiped further down before the bytes are
      // compared.
      AddressRecord a = rows.contacts[i].record, b = back.contacts[0].record;
      // The same names, whichever slots each import's table gave them.
      auto names_only = [](std::string listed) {
        std::string out;
        for (size_t at = 0; at < listed.size();) {
          // Cuts the text between each colon and the next comma: "1:Chess Club,2:Family" becomes
          // "Chess Club|Family|". Order still counts, only the slot numbers are dropped.
          size_t colon = listed.find(':', at), comma = listed.find(',', colon);
          out.append(listed, colon + 1, comma == std::string::npos ? std::string::npos : comma - colon - 1).append("|");
          at = comma == std::string::npos ? listed.size() : comma + 1;
        }
        return out;
      };
      EXPECT_EQ(names_only(category_names(a, rows.table)), names_only(category_names(b, back.table)))
          << name << "\n" << card;
      // The masks may differ when the two tables gave a name different slots. The names were
      // compared above, so the masks are taken out before the comparison of raw bytes.
      a.categories = b.categories = 0;
      // Compares the whole record, including whatever fills a field after a short value, so a
      // difference in padding fails as well.
      EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << name << "\n" << card << "\n"
                                                   << text(a.last_name, sizeof a.last_name) << " / "
                                                   << text(b.last_name, sizeof b.last_name);
    }
  }
}

// What the record has no place for is in the card: every e-mail address,
// and a column no vocabulary names under its own name.
TEST(RowCard, KeepsWhatTheRecordHasNoPlaceFor) {
  // The expected lines include their CRLF, so a value with something extra at its end does not
  // match. They may stand anywhere in the card and in any order, and other lines beside them are
  // allowed.
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"First Name,Last Name,E-mail Address,E-mail 2 Address,Job Title,Custom 1\n"
       "Ann,Lee,ann@example.org,a.lee@example.com,\"Director, Sales\",blue \"sky\"\n",
       {"EMAIL:ann@example.org\r\n", "EMAIL:a.lee@example.com\r\n", "TITLE:Director\\, Sales\r\n",
        "X-QUORBEL-COLUMN;X-NAME=\"Custom 1\":blue \"sky\"\r\n", "FN:Ann Lee\r\n"}},
      {"Name,E-mail 1 - Value\nAnn Lee,ann@example.org ::: lee@example.net\n",
       {"N:Lee;Ann;;;\r\n", "FN:Ann Lee\r\n", "EMAIL:ann@example.org\r\n", "EMAIL:lee@example.net\r\n"}},
      // A Google custom field under its label; without one, under its column's name.
      {"Name,Custom Field 1 - Label,Custom Field 1 - Value,Custom Field 2 - Label,Custom Field 2 - Value\n"
       "Ann Lee,Office,\"32-42, room 101\",,blue\n",
       {"X-QUORBEL-COLUMN;X-NAME=\"Office\":32-42\\, room 101\r\n",
        "X-QUORBEL-COLUMN;X-NAME=\"Custom Field 2 - Value\":blue\r\n"}},
      // Each phone's kind from its column's name, or from its label in Google's layout.
      {"First Name,Last Name,Business Fax,Business Phone,Home Phone,Mobile Phone,Pager\n"
       "Jean,Dupont,555-0101,555-0102,555-0103,555-0104,555-0105\n",
       {"TEL;TYPE=WORK,FAX:555-0101\r\n", "TEL;TYPE=WORK:555-0102\r\n", "TEL;TYPE=HOME:555-0103\r\n",
        "TEL;TYPE=CELL:555-0104\r\n", "TEL;TYPE=PAGER:555-0105\r\n"}},
      {"First Name,Last Name,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value\n"
       "Jean,Dupont,Work Fax,555-0101,Mobile,555-0104\n",
       {"TEL;TYPE=WORK,FAX:555-0101\r\n", "TEL;TYPE=CELL:555-0104\r\n"}},
      {"[format]\nprogram=abook\n[0]\nname=Ann Lee\nemail=ann@example.org,lee@example.net\nworkphone=555-0101\n"
       "fax=555-0102\ncustom1=blue\n",
       {"EMAIL:ann@example.org\r\n", "EMAIL:lee@example.net\r\n", "TEL;TYPE=WORK:555-0101\r\n",
        "TEL;TYPE=FAX:555-0102\r\n", "X-QUORBEL-COLUMN;X-NAME=\"custom1\":blue\r\n"}},
  };
  for (const Case& c : cases) {
    Outcome o = import_bytes(c.bytes);
    // The error is printed with the text, since a refused file shows up here as no cards at all.
    ASSERT_EQ(1u, o.cards.size()) << c.bytes << o.error;
    for (const std::string& line : c.lines) EXPECT_NE(std::string::npos, o.cards[0].find(line)) << line << o.cards[0];
  }
  // A birthday as the record took it; Outlook's 0/0/00 is none.
  Outcome outlook = import_bytes("First Name,Last Name,Birthday\nAnn,Lee,5/17/1975\nBob,Ray,0/0/00\n");
  ASSERT_EQ(2u, outlook.cards.size());
  // The line end in front shows that BDAY begins a line. 5/17/1975 is read month first, and the
  // card has the form the record took, 1975-05-17.
  EXPECT_NE(std::string::npos, outlook.cards[0].find("\r\nBDAY:1975-05-17\r\n")) << outlook.cards[0];
  // A birthday of zeros must leave out the whole line rather than write an empty BDAY.
  EXPECT_EQ(std::string::npos, outlook.cards[1].find("BDAY")) << outlook.cards[1];
  // Google's own groups are no one's categories.
  Outcome google =
      import_bytes("Name,Given Name,Family Name,Group Membership\nAnn Lee,Ann,Lee,Friends ::: * myContacts ::: * starred\n");
  ASSERT_EQ(1u, google.cards.size());
  // With a line end on both sides, Friends has to be the only category: the two groups marked with
  // an asterisk are gone, and so are the separators around them.
  EXPECT_NE(std::string::npos, google.cards[0].find("\r\nCATEGORIES:Friends\r\n")) << google.cards[0];
  // Quorbel's own CSV rows are records already.
  EXPECT_TRUE(import_bytes(fixture("quorbel.csv")).cards[0].empty());
}

}  // namespace
