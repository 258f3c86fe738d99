// quorbel show and quorbel query: one contact whole, as its kept card holds
// it with the record's changes merged in, and the e-mail addresses of the
// contacts a text finds, for the address queries of mail programs.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contacts/card.h"
#include "contacts/card_merge.h"
#include "contacts/card_view.h"
#include "contacts/charset.h"
#include "contacts/contact_writer.h"
#include "jobs/job.h"
#include "platform/text.h"
#include "store/identity.h"
#include "store/kept_cards.h"
#include "store/record.h"
#include "store/record_text.h"

namespace {

// The record in `slot` as a card: its kept card with the record's changes
// written in, as an export writes it, else the card the record alone makes;
// with its UID either way.
Card record_card(uint16_t slot) {
  const AddressRecord& record = *record_slot(slot);
  std::string uid = record_uid(slot);
  const KeptCard* kept = job_kept_card(slot);
  Card card;
  std::string error;
  if (kept != nullptr && parse_card(kept->card, card, error)) {
    merge_record_into_card(card, *kept->base, record, category_table);
  } else {
    std::string text;
    write_vcard(record, category_table, false, false, uid, text);
    card = Card{};
    if (!parse_card(text, card, error)) return Card{};
  }
  if (card_uid(card).empty() && !uid.empty()) set_card_uid(card, uid);
  return card;
}

std::string name_of(uint16_t slot) {
  return utf8_text(name_line(*record_slot(slot), NameRule::Printed, TrailingBlanks::Trimmed));
}

// The records whose last name begins with `name`, letter case aside (Ö as
// ö too).
std::vector<uint16_t> records_named(const std::string& name) {
  std::vector<uint16_t> found;
  std::string wanted = letters_lowered(name);
  for (uint16_t n = 1; n <= state.record_count; ++n) {
    std::string last = letters_lowered(utf8_text(field_text(record_slot(n)->last_name)));
    if (last.compare(0, wanted.size(), wanted) == 0) found.push_back(n);
  }
  return found;
}

template <size_t N>
std::string_view trimmed_field(const char (&field)[N]) {
  std::string_view text = field_text(field);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool is_number(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The record's number and name line, then each property: its label, and
// its value's lines in one column two blanks past the longest label.
// Every text in it comes from a card, which anyone may have written: its
// control characters are made visible, never sent to the terminal.
void print_contact(uint16_t slot) {
  std::printf("Record %u of %u: %s\n", slot, state.record_count, shown(name_of(slot)).c_str());
  std::vector<ShownProperty> properties = shown_properties(record_card(slot));
  std::vector<std::string> labels;
  int width = 0;
  for (const ShownProperty& p : properties) {
    labels.push_back(shown(p.label));
    width = std::max(width, static_cast<int>(labels.back().size()));
  }
  for (size_t i = 0; i < properties.size(); ++i) {
    const ShownProperty& p = properties[i];
    for (size_t k = 0; k < p.lines.size(); ++k) {
      std::printf("  %-*s  %s\n", width, k == 0 ? labels[i].c_str() : "", shown(p.lines[k]).c_str());
    }
  }
}

int run_show(const JobContext& context, const std::string& which) {
  if (which.empty()) {
    say("show: give a last name, or the beginning of one, or a record's number");
    return kJobUsage;
  }
  if (!open_job_list(context, false)) return kJobFailed;
  if (is_number(which)) {
    unsigned long n = which.size() > 5 ? 0 : std::stoul(which);
    if (n == 0 || n > state.record_count) {
      say("show " + which + ": the list has " + std::to_string(state.record_count) +
          (state.record_count == 1 ? " record" : " records"));
      return kJobUsage;
    }
    print_contact(static_cast<uint16_t>(n));
    return kJobDone;
  }
  std::vector<uint16_t> found = records_named(which);
  if (found.empty()) {
    say("show " + which + ": no record's last name begins with \"" + which + "\"");
    return kJobFailed;
  }
  // "Smith" is Smith, not Smithers too, when only one is Smith.
  std::vector<uint16_t> whole;
  const std::string wanted = letters_lowered(which);
  for (uint16_t n : found)
    if (letters_lowered(utf8_text(trimmed_field(record_slot(n)->last_name))) == wanted) whole.push_back(n);
  if (found.size() > 1 && whole.size() == 1) found = whole;
  if (found.size() > 1) {
    say("show " + which + ": " + std::to_string(found.size()) + " records' last names begin with \"" + which +
        "\"; give one's number:");
    for (uint16_t n : found) std::fprintf(stderr, "%6u  %s\n", n, shown(name_of(n)).c_str());
    return kJobFailed;
  }
  print_contact(found[0]);
  return kJobDone;
}

// Whether `text` holds `lowered`, a text in small letters (letters_lowered),
// letter case aside.
bool holds_lowered(const std::string& text, const std::string& lowered) {
  return letters_lowered(text).find(lowered) != std::string::npos;
}

int run_query(const JobContext& context, const std::string& text) {
  if (!open_job_list(context, false, false)) return kJobFailed;
  std::vector<std::string> lines;
  const std::string wanted = letters_lowered(text);
  for (uint16_t n = 1; n <= state.record_count; ++n) {
    Card card = record_card(n);
    std::vector<CardEmail> emails = card_emails(card);
    if (emails.empty()) continue;
    std::string name = card_full_name(card);
    if (name.empty()) name = utf8_text(natural_name_line(*record_slot(n)));
    bool match = holds_lowered(name, wanted);
    for (const CardEmail& e : emails) match = match || holds_lowered(e.address, wanted);
    if (!match) continue;
    // A tab or a line end inside a value would break the line into other
    // fields; shown() makes them, and every other control character,
    // visible.
    for (const CardEmail& e : emails)
      lines.push_back(shown(e.address) + "\t" + shown(name) + "\t" + shown(e.type) + "\n");
  }
  if (lines.empty()) {
    // As abook: a status line, and status 1.
    std::printf("No matches for \"%s\"\n", shown(text).c_str());
    return kJobFailed;
  }
  std::printf("Quorbel: %zu %s matching \"%s\"\n", lines.size(), lines.size() == 1 ? "address" : "addresses",
              shown(text).c_str());
  for (const std::string& line : lines) std::fputs(line.c_str(), stdout);
  return kJobDone;
}

void finish(JobContext& context, const char* command, int status) {
  context.status = status;
  if (status == kJobUsage) std::fprintf(stderr, "Run 'quorbel %s --help' for usage.\n", command);
}

}  // namespace

void add_find_commands(CLI::App& app, JobContext& context) {
  auto which = std::make_shared<std::string>();
  CLI::App* show = app.add_subcommand("show", "Print one contact whole: every detail its card keeps");
  show->add_option("NAME|N", *which, "The beginning of a last name, or a record's number")->required()->type_name("");
  show->callback([which, &context] { finish(context, "show", run_show(context, *which)); });

  auto text = std::make_shared<std::string>();
  CLI::App* query =
      app.add_subcommand("query", "Print the e-mail addresses of the contacts a text finds, for mail programs");
  query->add_option("TEXT", *text, "Part of a name or an e-mail address (letter case aside)")
      ->required()
      ->type_name("");
  query->callback([text, &context] { finish(context, "query", run_query(context, *text)); });
}
