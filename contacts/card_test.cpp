#include "contacts/card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "contacts/card_merge.h"
#include "contacts/categories.h"
#include "contacts/charset.h"
#include "contacts/contact.h"
#include "contacts/contact_reader.h"
#include "contacts/contact_writer.h"
#include "contacts/map_record.h"
#include "contacts/vcard_values.h"

namespace {

Card parsed(const std::string& text) {
  Card card;
  std::string error;
  EXPECT_TRUE(parse_card(text, card, error)) << error;
  return card;
}


template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// The record an import makes of a card, its categories filed in `table`,
// as the base the card is kept with.
AddressRecord imported(const std::string& text, CategoryTable& table) {
  ContactReader reader;
  Contact contact;
  MappedContact mapped;
  AddressRecord record{};
  EXPECT_TRUE(start_reading(reader, text, ContactFormat::Vcard));
  EXPECT_EQ(ReadStep::Contact, read_contact(reader, contact));
  map_contact(contact, record, mapped);
  record.categories = categories_by_name(contact, table, mapped);
  return record;
}

// The card's lines that begin with `name` and a colon, one after the other.
std::string lines_of(const Card& card, const std::string& name) {
  std::string text = card_text(card, false, "unused"), out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at) + 2;
    if (text.compare(at, name.size() + 1, name + ":") == 0) out.append(text, at, end - at);
    at = end;
  }
  return out;
}

}  // namespace

TEST(Card, KeptByteForByteAndWrittenAs30Or40) {
  struct Case {
    const char* in;
    bool v4;
    const char* out;
  } cases[] = {
      // groups, unknown parameters and properties, escapes: as read
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nitem1.TEL;TYPE=CELL;X-Odd=\"a:b\":+1 555\r\nX-FOO;Y=1:a\\,b\r\n"
       "UID:abc\r\nEND:VCARD\r\n",
       false,
       "BEGIN:VCARD\r\nVERSION:3.0\r\nitem1.TEL;TYPE=CELL;X-Odd=\"a:b\":+1 555\r\nX-FOO;Y=1:a\\,b\r\nUID:abc\r\n"
       "END:VCARD\r\n"},
      // a UID always; folded lines unfolded, long ones folded at 75 octets
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:aaaaaaaaaa\r\n bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n"
       "END:VCARD\r\n",
       false,
       "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:aaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n"
       " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\nUID:new-uid\r\nEND:VCARD\r\n"},
      // 2.1: quoted-printable and charsets to UTF-8, bare types to TYPE=
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=\r\nan\r\n"
       "TEL;HOME;VOICE:555\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab\r\nEND:VCARD\r\n",
       false,
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xC3\xBCller;Jan\r\nTEL;TYPE=HOME,VOICE:555\r\nNOTE:a\\nb\r\nUID:new-uid\r\n"
       "END:VCARD\r\n"},
      // a photo in 4.0: a data: URI
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\nEND:VCARD\r\n", true,
       "BEGIN:VCARD\r\nVERSION:4.0\r\nPHOTO:data:image/jpeg;base64,/9j/4AAQ\r\nUID:new-uid\r\nEND:VCARD\r\n"},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;JPEG;ENCODING=BASE64:\r\n /9j/\r\n 4AAQ\r\n\r\nEND:VCARD\r\n", false,
       "BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;TYPE=JPEG;ENCODING=b:/9j/4AAQ\r\nUID:new-uid\r\nEND:VCARD\r\n"},
      // a preference: 4.0's PREF=1, 3.0's type PREF; 2.1's PREF too
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL;TYPE=INTERNET,pref:a@b\r\nTEL;TYPE=HOME;TYPE=PREF:5\r\nEND:VCARD\r\n",
       true,
       "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL;TYPE=INTERNET;PREF=1:a@b\r\nTEL;TYPE=HOME;PREF=1:5\r\nUID:new-uid\r\n"
       "END:VCARD\r\n"},
      {"BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL;PREF=1;TYPE=work:a@b\r\nTEL;PREF=2:5\r\nEND:VCARD\r\n", false,
       "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL;TYPE=work,pref:a@b\r\nTEL:5\r\nUID:new-uid\r\nEND:VCARD\r\n"},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;CELL;PREF:5\r\nEND:VCARD\r\n", true,
       "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL;TYPE=CELL;PREF=1:5\r\nUID:new-uid\r\nEND:VCARD\r\n"},
      // a fold inside a character: the property folded anew
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:M\xC3\r\n \xBCller\r\nEND:VCARD\r\n", false,
       "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:M\xC3\xBCller\r\nUID:new-uid\r\nEND:VCARD\r\n"},
  };
  for (const Case& c : cases) {
    Card card = parsed(c.in);
    EXPECT_EQ(c.out, card_text(card, c.v4, "new-uid")) << c.in;
  }
}

// A 2.1 card's values going out as 3.0 or 4.0: their text as the reader
// takes it, always UTF-8, escaped as 3.0 escapes text, and only once.
TEST(Card, Version21ValuesConvertedAsRead) {
  struct Case {
    const char* in;   // a 2.1 property
    const char* out;  // it in 3.0 and 4.0
  } cases[] = {
      // quoted-printable without CHARSET: UTF-8 when it is that, else
      // Windows-1252, whatever the card's other properties are
      {"N;ENCODING=QUOTED-PRINTABLE:Ren=E9;Jos=E9", "N:Ren\xC3\xA9;Jos\xC3\xA9"},
      {"FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Jos=C3=A9 Ren=C3=A9", "FN:Jos\xC3\xA9 Ren\xC3\xA9"},
      {"NOTE;QUOTED-PRINTABLE:Jos=C3=A9", "NOTE:Jos\xC3\xA9"},
      {"NOTE;QUOTED-PRINTABLE:=80 5", "NOTE:\xE2\x82\xAC 5"},
      {"NOTE;CHARSET=UTF-8;QUOTED-PRINTABLE:caf=E9", "NOTE:caf\xC3\xA9"},
      {"NOTE;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:caf=E9", "NOTE:caf\xC3\xA9"},
      // any other value is the file's text: UTF-8 stays as it is, whatever
      // its CHARSET says; other bytes are taken from it
      {"NOTE;CHARSET=ISO-8859-1:caf\xC3\xA9", "NOTE:caf\xC3\xA9"},
      {"NOTE;CHARSET=ISO-8859-1:caf\xE9", "NOTE:caf\xC3\xA9"},
      // text: ',' ';' '\' and line breaks escaped; "\;" is one ';'
      {"NOTE:Call after 5, not before", "NOTE:Call after 5\\, not before"},
      {"TITLE:Director, Sales", "TITLE:Director\\, Sales"},
      {"NOTE;ENCODING=QUOTED-PRINTABLE:a, b=0D=0Ac; d", "NOTE:a\\, b\\nc\\; d"},
      {"NOTE:C:\\temp\\, x\\;y", "NOTE:C:\\\\temp\\\\\\, x\\;y"},
      // structured: ';' separates
      {"ORG:Acme, Inc.;Sales", "ORG:Acme\\, Inc.;Sales"},
      {"N:O\\;Neil, Jr.;Pat", "N:O\\;Neil\\, Jr.;Pat"},
      {"ADR;HOME:;;1 Main St\\; Apt 2;Springfield", "ADR;TYPE=HOME:;;1 Main St\\; Apt 2;Springfield"},
      // lists: ',' separates
      {"CATEGORIES:Golf,Work; Home", "CATEGORIES:Golf,Work\\; Home"},
      // values of no known text kind as they are, but for their line breaks
      {"TEL;WORK:555,123", "TEL;TYPE=WORK:555,123"},
      {"URL:http://example.org/a,b;c", "URL:http://example.org/a,b;c"},
      {"X-ODD;QUOTED-PRINTABLE:a,b\\c;d=0D=0Ae", "X-ODD:a,b\\c;d\\ne"},
  };
  for (const Case& c : cases) {
    const std::string card = std::string("BEGIN:VCARD\r\nVERSION:2.1\r\n") + c.in + "\r\nEND:VCARD\r\n";
    for (bool v4 : {false, true}) {
      std::string out = card_text(parsed(card), v4, "u");
      EXPECT_EQ(std::string("BEGIN:VCARD\r\nVERSION:") + (v4 ? "4.0" : "3.0") + "\r\n" + c.out +
                    "\r\nUID:u\r\nEND:VCARD\r\n",
                out)
          << c.in;
      EXPECT_TRUE(is_utf8(out)) << c.in;
    }
  }

  // The record's note is the card's, as the reader took it.
  for (const char* note : {"NOTE;QUOTED-PRINTABLE:Ren=E9", "NOTE;QUOTED-PRINTABLE:Ren=C3=A9 =80",
                           "NOTE;CHARSET=UTF-8;QUOTED-PRINTABLE:Ren=E9",
                           "NOTE;CHARSET=KOI8-R;QUOTED-PRINTABLE:=F0=C1"}) {
    const std::string card = std::string("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\n") + note + "\r\nEND:VCARD\r\n";
    ContactReader reader;
    Contact contact;
    ASSERT_TRUE(start_reading(reader, card, ContactFormat::Vcard));
    ASSERT_EQ(ReadStep::Contact, read_contact(reader, contact));
    const Card kept = parsed(card);
    std::string text;
    append_unescaped(card_value_text(kept.properties[1], kept.version), text);
    EXPECT_EQ(contact.note, text) << note;
  }

  // A changed name writes N anew: its other parts escaped once.
  Card card = parsed("BEGIN:VCARD\r\nVERSION:2.1\r\nN:O\\;Neil, Jr.;Pat;;\r\nFN:Pat\r\nEND:VCARD\r\n");
  AddressRecord base{};
  put(base.last_name, "O;Neil, Jr.");
  put(base.first_name, "Pat");
  AddressRecord now = base;
  put(now.first_name, "Jo");
  merge_record_into_card(card, base, now, CategoryTable{});
  EXPECT_EQ("BEGIN:VCARD\r\nVERSION:3.0\r\nN:O\\;Neil\\, Jr.;Jo;;;\r\nFN:Jo O\\;Neil\\, Jr.\r\nUID:u\r\nEND:VCARD\r\n",
            card_text(card, false, "u"));
}

TEST(Card, UidReadAndSet) {
  Card card = parsed("BEGIN:VCARD\r\nVERSION:3.0\r\nUID: urn:uuid:1\\,2 \r\nEND:VCARD\r\n");
  EXPECT_EQ("urn:uuid:1,2", card_uid(card));
  set_card_uid(card, "x;y");
  EXPECT_EQ("x;y", card_uid(card));
  Card none = parsed("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\n");
  EXPECT_EQ("", card_uid(none));
}

// What a record's change writes into its card: only the changed field's
// part; the rest of the card byte for byte.
TEST(CardMerge, OnlyChangedFieldsAreWritten) {
  const std::string kCard =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith-Longname-Beyond-Twenty;John;Q;Dr.;\r\nFN:Dr. John Q Smith\r\n"
      "ADR;TYPE=WORK:;;1 Work St;Works;NSW;2000;Australia\r\n"
      "item2.ADR;TYPE=HOME:PO 5;Flat 2;10 Long Road;Winchester;Hants;SO21 6UH;UK\r\n"
      "TEL;TYPE=CELL:+44 7700 900123\r\nTEL;TYPE=HOME:+44 1962 000000\r\nBDAY:1960-03-15\r\n"
      "NOTE:first\r\nNOTE:second\r\nCATEGORIES:Golf,My Contacts\r\nEMAIL:j@example.com\r\nUID:u1\r\nEND:VCARD\r\n";
  AddressRecord base{};
  put(base.last_name, "Smith-Longname-Beyon");
  put(base.first_name, "John");
  put(base.middle_name, "Q");
  put(base.address, "PO 5, Flat 2, 10 Long Road");
  put(base.city, "Winchester");
  put(base.state, "HA");
  put(base.zip_code, "SO21 ");
  put(base.phone_number, "+441962000000");
  put(base.birthday, "1960-03-15");
  put(base.notes, "first second");
  base.categories = 1;
  CategoryTable table{};
  std::strcpy(table.names[0], "Golf");
  std::strcpy(table.names[1], "Chess");

  struct Case {
    const char* what;
    void (*change)(AddressRecord&);
    const char* removed;  // the card's lines that go, one after the other
    const char* added;    // and what stands in their place, or at the end
  } cases[] = {
      {"nothing", [](AddressRecord&) {}, "", ""},
      {"city", [](AddressRecord& r) { put(r.city, "Alresford"); },
       "item2.ADR;TYPE=HOME:PO 5;Flat 2;10 Long Road;Winchester;Hants;SO21 6UH;UK\r\n",
       "item2.ADR;TYPE=HOME:PO 5;Flat 2;10 Long Road;Alresford;Hants;SO21 6UH;UK\r\n"},
      {"street", [](AddressRecord& r) { put(r.address, "3 New St"); },
       "item2.ADR;TYPE=HOME:PO 5;Flat 2;10 Long Road;Winchester;Hants;SO21 6UH;UK\r\n",
       "item2.ADR;TYPE=HOME:;;3 New St;Winchester;Hants;SO21 6UH;UK\r\n"},
      {"first name", [](AddressRecord& r) { put(r.first_name, "Jack"); },
       "N:Smith-Longname-Beyond-Twenty;John;Q;Dr.;\r\nFN:Dr. John Q Smith\r\n",
       "N:Smith-Longname-Beyond-Twenty;Jack;Q;Dr.;\r\nFN:Dr. Jack Q Smith-Longname-Beyond-Twenty\r\n"},
      {"phone (the home one)", [](AddressRecord& r) { put(r.phone_number, "01962 111"); },
       "TEL;TYPE=HOME:+44 1962 000000\r\n", "TEL;TYPE=HOME:01962 111\r\n"},
      {"birthday typed in US order", [](AddressRecord& r) { put(r.birthday, "3/16/1960"); },
       "BDAY:1960-03-15\r\n", "BDAY:1960-03-16\r\n|X-QUORBEL-BIRTHDAY:3/16/1960\r\n"},
      {"notes", [](AddressRecord& r) { put(r.notes, "new, note"); }, "NOTE:first\r\nNOTE:second\r\n",
       "NOTE:new\\, note\r\n"},
      {"categories", [](AddressRecord& r) { r.categories = 2; }, "CATEGORIES:Golf,My Contacts\r\n",
       "CATEGORIES:My Contacts,Chess\r\n|X-QUORBEL-CATEGORIES:2\r\n"},
  };
  for (const Case& c : cases) {
    AddressRecord current = base;
    c.change(current);
    Card card = parsed(kCard);
    merge_record_into_card(card, base, current, table);
    std::string expected = kCard;
    std::string added = c.added;
    std::string at_end;
    size_t bar = added.find('|');
    if (bar != std::string::npos) {
      at_end = added.substr(bar + 1);
      added = added.substr(0, bar);
    }
    if (*c.removed != 0) {
      size_t at = expected.find(c.removed);
      ASSERT_NE(std::string::npos, at) << c.what;
      expected.replace(at, std::strlen(c.removed), added);
    }
    expected.insert(expected.size() - std::strlen("END:VCARD\r\n"), at_end);
    EXPECT_EQ(expected, card_text(card, false, "unused")) << c.what;
  }
}

// 4.0's LABEL parameter is the address as printed: it goes when the
// address changes, and stays while it does not.
TEST(CardMerge, AnAddressLabelGoesWithTheAddress) {
  const std::string kCard =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\n"
      "ADR;LABEL=\"1 Elm St\\nOgden\";TYPE=home:;;1 Elm St;Ogden;UT;;\r\nUID:u1\r\nEND:VCARD\r\n";
  AddressRecord base{};
  put(base.last_name, "Lee");
  put(base.first_name, "Ann");
  put(base.address, "1 Elm St");
  put(base.city, "Ogden");
  put(base.state, "UT");
  CategoryTable table{};
  Card same = parsed(kCard);
  merge_record_into_card(same, base, base, table);
  EXPECT_EQ(kCard, card_text(same, true, "unused"));
  AddressRecord moved = base;
  put(moved.city, "Provo");
  Card card = parsed(kCard);
  merge_record_into_card(card, base, moved, table);
  std::string want = kCard;
  want.replace(want.find("ADR;"), std::strlen("ADR;LABEL=\"1 Elm St\\nOgden\";TYPE=home:;;1 Elm St;Ogden;UT;;"),
               "ADR;TYPE=home:;;1 Elm St;Provo;UT;;");
  EXPECT_EQ(want, card_text(card, true, "unused"));
}

// A kept card that goes out as its own bytes is the very card the whole
// path (parse, mark, write) gives; any card that path would change is left
// to it.
std::string category_lines(const AddressRecord& record, const CategoryTable& table, bool with_names) {
  std::string lines;
  append_quorbel_category_lines(record, table, with_names, lines);
  return lines;
}

TEST(Card, AsIsOnlyWhereTheWholePathGivesTheSameBytes) {
  CategoryTable table{};
  std::strcpy(table.names[0], "Friends");
  AddressRecord record{};
  record.categories = 1;
  const std::string card30 =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:abc-1\r\nN:Doe;Ann;;;\r\nFN:Ann Doe\r\n"
      "item1.EMAIL;TYPE=INTERNET:ann@example.org\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAEC\r\nX-ODD:\\n\r\nEND:VCARD\r\n";
  for (bool first : {true, false}) {
    std::string fast = "x";
    ASSERT_TRUE(append_card_as_is(card30, false, category_lines(record, table, first), "unused", fast))
        << first;
    Card card = parsed(card30);
    mark_quorbel_categories(card, record, table, first);
    EXPECT_EQ("x" + card_text(card, false, "unused"), fast) << first;
  }
  // Without a UID of its own, the one given goes last, as the whole path
  // writes it.
  const std::string no_uid = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Ann;;;\r\nFN:Ann Doe\r\nEND:VCARD\r\n";
  // A UID with what a text value escapes, and one long enough to fold.
  for (const std::string& uid : {std::string("new;uid"), "urn:uuid:" + std::string(80, 'a') + "\\,"}) {
    std::string given;
    ASSERT_TRUE(append_card_as_is(no_uid, false, category_lines(record, table, true), uid, given));
    Card whole = parsed(no_uid);
    mark_quorbel_categories(whole, record, table, true);
    EXPECT_EQ(card_text(whole, false, uid), given) << uid;
  }
  const std::string card40 = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:u\r\nN:Doe;Ann;;;\r\nFN:Ann Doe\r\nEND:VCARD\r\n";
  std::string fast;
  ASSERT_TRUE(append_card_as_is(card40, true, "", "unused", fast));
  Card card = parsed(card40);
  mark_quorbel_categories(card, AddressRecord{}, table, false);
  EXPECT_EQ(card_text(card, true, "unused"), fast);

  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = card30;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::string refused[] = {
      with("VERSION:3.0", "VERSION:2.1"),
      with("UID:abc-1", "UID: "),
      with("FN:Ann Doe\r\n", ""),
      with("X-ODD:", "X-QUORBEL-CATEGORIES:"),
      with("N:Doe;Ann;;;\r\n", "N:Doe;Ann;;;\n"),
      with("X-ODD:\\n", "NOTE:" + std::string(80, 'a')),
      with("X-ODD:\\n\r\n", "X-ODD:\\n\r\n\r\n"),
      with("X-ODD:\\n", "NO-COLON"),
      with("X-ODD:\\n", "X-ODD:M\xC3\r\n \xBCller"),
      card30 + "trailing",
  };
  for (const std::string& t : refused) {
    std::string out = "kept";
    EXPECT_FALSE(append_card_as_is(t, false, "", "u", out)) << t;
    EXPECT_EQ("kept", out);
  }
  std::string out;
  EXPECT_FALSE(append_card_as_is(card30, true, "", "u", out)) << "3.0 asked for as 4.0";
}

// A property the merge does not touch keeps its bytes, folds and all; only
// the changed one is written anew.
TEST(CardMerge, UntouchedPropertiesKeepTheirBytes) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x-1\r\nN:Smith;Ann;;Dr.;\r\nFN:Dr. Ann Smith\r\n"
      "item1.ADR;TYPE=HOME:;Flat 2;1 Main St;Springfield;IL;62704;USA\r\nEMAIL:a@example.org\r\n"
      "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n BBBB\r\nTEL;TYPE=CELL:555-1\r\nX-PET;x-odd=\"a;b\":Rex\r\nEND:VCARD\r\n";
  CategoryTable table{};
  AddressRecord base{};
  put(base.last_name, "Smith");
  put(base.first_name, "Ann");
  put(base.address, "Flat 2, 1 Main St");
  put(base.city, "Springfield");
  put(base.state, "IL");
  put(base.zip_code, "62704");
  put(base.phone_number, "555-1");
  AddressRecord now = base;
  put(now.city, "Ogdenville");
  Card c = parsed(card);
  merge_record_into_card(c, base, now, table);
  std::string want = card;
  want.replace(want.find("Springfield"), 11, "Ogdenville");
  EXPECT_EQ(want, card_text(c, false, "unused"));
  Card same = parsed(card);
  merge_record_into_card(same, base, base, table);
  EXPECT_EQ(card, card_text(same, false, "unused"));
}

// A changed name makes FN anew of N as merged: the card's own whole values
// of the parts that did not change, never the record's cut and
// transliterated fields.
TEST(CardMerge, FormattedNameIsMadeOfTheMergedName) {
  struct Case {
    const char* names;  // the card's N and FN lines
    void (*change)(AddressRecord&);
    const char* merged;  // its N and FN lines after the merge
  } cases[] = {
      {"N:Wolfeschlegelsteinhausenbergerdorff;Hubert;;Dr.;PhD\r\n"
       "FN:Dr. Hubert Wolfeschlegelsteinhausenbergerdorff PhD\r\n",
       [](AddressRecord& r) { put(r.first_name, "Hugo"); },
       "N:Wolfeschlegelsteinhausenbergerdorff;Hugo;;Dr.;PhD\r\n"
       "FN:Dr. Hugo Wolfeschlegelsteinhausenbergerdorff PhD\r\n"},
      {"N:\xE2\x82\xACuro;Zo\xC3\xAB;;;\r\nFN:Zo\xC3\xAB \xE2\x82\xACuro\r\n",
       [](AddressRecord& r) { put(r.first_name, "Zoey"); }, "N:\xE2\x82\xACuro;Zoey;;;\r\nFN:Zoey \xE2\x82\xACuro\r\n"},
      {"N:M\xC3\xBCller-L\xC3\xBC" "denscheidt-Ober;Anna;Maria,Luise;;\r\nFN:Anna M\r\n",
       [](AddressRecord& r) { put(r.last_name, "Meyer"); },
       "N:Meyer;Anna;Maria,Luise;;\r\nFN:Anna Maria Luise Meyer\r\n"},
      {"N:O\\;Brien;Se\xC3\xA1n;;;Jr.\r\nFN:Se\xC3\xA1n O;Brien Jr.\r\n",
       [](AddressRecord& r) { put(r.middle_name, "P"); },
       "N:O\\;Brien;Se\xC3\xA1n;P;;Jr.\r\nFN:Se\xC3\xA1n P O\\;Brien Jr.\r\n"},
      // no name changed: the card's FN stands
      {"N:Wolfeschlegelsteinhausenbergerdorff;Hubert;;Dr.;PhD\r\nFN:Hubert W.\r\n",
       [](AddressRecord& r) { put(r.city, "Bonn"); },
       "N:Wolfeschlegelsteinhausenbergerdorff;Hubert;;Dr.;PhD\r\nFN:Hubert W.\r\n"},
      // a card without FN: N as it is, FN made of it
      {"N:Wolfeschlegelsteinhausenbergerdorff;Hubert;;Dr.;PhD\r\n", [](AddressRecord& r) { put(r.city, "Bonn"); },
       "N:Wolfeschlegelsteinhausenbergerdorff;Hubert;;Dr.;PhD\r\n"
       "FN:Dr. Hubert Wolfeschlegelsteinhausenbergerdorff PhD\r\n"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("BEGIN:VCARD\r\nVERSION:3.0\r\n") + c.names + "UID:n-1\r\nEND:VCARD\r\n";
    CategoryTable table{};
    AddressRecord base = imported(text, table);
    AddressRecord now = base;
    c.change(now);
    Card card = parsed(text);
    merge_record_into_card(card, base, now, table);
    EXPECT_EQ(c.merged, lines_of(card, "N") + lines_of(card, "FN")) << c.names;
  }
}

// A card's category names stand for the slots the import filed them under
// (cut to 10 characters, transliterated, letter case aside): leaving a
// category takes exactly its names away, wherever they stand; the names no
// slot holds stay as they were.
TEST(CardMerge, CategoryNamesGoWithTheirSlot) {
  struct Case {
    const char* categories;  // the card's CATEGORIES, as the import read it
    const char* table;       // the slots the list had named before, by '|'
    CategoryMask base;       // 0: the import's; else the record's categories then
    CategoryMask now;        // the record's categories
    const char* merged;      // the card's CATEGORIES lines after the merge
  } cases[] = {
      {"Friends,Volunteers 2024", "", 0, 0x01, "CATEGORIES:Friends\r\n"},
      {"Friends,Volunteers 2024", "", 0, 0x02, "CATEGORIES:Volunteers 2024\r\n"},
      {"Friends,Volunteers 2024", "", 0, 0x07, "CATEGORIES:Friends,Volunteers 2024,Chess\r\n"},
      {"Volunteers 2024,VOLUNTEERS 2025,* myContacts", "", 0, 0x00, "CATEGORIES:* myContacts\r\n"},
      {"friends,starred,Chess", "Friends|Chess", 0, 0x02, "CATEGORIES:starred,Chess\r\n"},
      {"Zo\xC3\xAB's,Friends", "", 0, 0x01, "CATEGORIES:Zo\xC3\xAB's\r\n"},
      {"Zo\xC3\xAB's,Friends", "", 0, 0x02, "CATEGORIES:Friends\r\n"},
      // all eight slots named before: Golf found none and stays
      {"C1,Golf", "C1|C2|C3|C4|C5|C6|C7|C8", 0, 0x00, "CATEGORIES:Golf\r\n"},
      // a category the card does not name (an import's --category): its name
      {"", "Friends", 0x00, 0x01, "CATEGORIES:Friends\r\n"},
      {"Golf", "Golf|Friends", 0x01, 0x03, "CATEGORIES:Golf,Friends\r\n"},
  };
  for (const Case& c : cases) {
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cat;Carl;;;\r\nFN:Carl Cat\r\n";
    if (*c.categories != 0) text.append("CATEGORIES:").append(c.categories).append("\r\n");
    text.append("UID:c-1\r\nEND:VCARD\r\n");
    CategoryTable table{};
    std::string names = c.table;
    for (int k = 0; !names.empty(); ++k) {
      size_t bar = names.find('|');
      std::strcpy(table.names[k], names.substr(0, bar).c_str());
      names = bar == std::string::npos ? "" : names.substr(bar + 1);
    }
    AddressRecord base = imported(text, table);
    if (c.base != 0 || *c.categories == 0) base.categories = c.base;
    AddressRecord now = base;
    now.categories = c.now;
    if (table.names[2][0] == 0) std::strcpy(table.names[2], "Chess");
    Card card = parsed(text);
    merge_record_into_card(card, base, now, table);
    EXPECT_EQ(c.merged, lines_of(card, "CATEGORIES")) << c.categories << " " << int(c.now);
  }
}

namespace {

TEST(Card, TextWithoutUid) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"BEGIN:VCARD\r\nUID:1\r\nFN:A\r\nEND:VCARD\r\n", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n"},
      {"BEGIN:VCARD\r\nitem1.uid;VALUE=text:1\r\n 23\r\nFN:A\r\nEND:VCARD\r\n", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n"},
      {"BEGIN:VCARD\nFN:A\n UID:in a fold\nX-UID:2\nUIDX:3\nEND:VCARD\n",
       "BEGIN:VCARD\nFN:A\n UID:in a fold\nX-UID:2\nUIDX:3\nEND:VCARD\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, card_text_without_uid(c.in)) << c.in;
}

}  // namespace

namespace {

// A 4.0 card written as 3.0: a quoted TYPE list is a list, and a tel: URI
// is the number it holds.
TEST(Card, Version40ParametersAndUrisWrittenAs30) {
  struct Case {
    const char* in;   // a 4.0 property
    const char* out;  // it in 3.0
  } cases[] = {
      {"TEL;VALUE=uri;TYPE=\"voice,home\":tel:+81-3-1234-5678", "TEL;TYPE=voice,home:+81-3-1234-5678"},
      {"TEL;VALUE=uri:tel:+1-418-656-9254;ext=102", "TEL:+1-418-656-9254 ext. 102"},
      {"TEL;TYPE=cell:+1 555 0100", "TEL;TYPE=cell:+1 555 0100"},
      {"EMAIL;TYPE=\"work,x-custom\":a@example.org", "EMAIL;TYPE=work,x-custom:a@example.org"},
  };
  for (const Case& c : cases) {
    Card card = parsed(std::string("BEGIN:VCARD\r\nVERSION:4.0\r\n") + c.in + "\r\nEND:VCARD\r\n");
    std::string out = card_text(card, false, "u-1");
    EXPECT_NE(std::string::npos, out.find(std::string("\r\n") + c.out + "\r\n")) << c.in << "\n" << out;
  }
}

}  // namespace
