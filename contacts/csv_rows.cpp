/*
 * Splits CSV text into cells, one row for each call of read_csv_row. That driver feeds bytes to
 * csv_transition, which holds the syntax and touches no data, and carries out the action it gets
 * back. The cells lie end to end in one string with their end offsets beside it, and csv_cell cuts
 * views from these, which last until the next row is read. The reader's delimiter must be set
 * before the first row; guess_delimiter picks one without moving the reader.
 */
#include "contacts/csv_rows.h"

#include <cstdint>

namespace {

bool line_break(char c) { return c == '\r' || c == '\n'; }

}  // namespace

CsvStep csv_transition(CsvState state, char c, char d) {
  switch (state) {
    case CsvState::StartRecord:
      if (line_break(c)) return {CsvState::StartRecord, CsvAction::Skip};
      // Past the blank lines, a row's first byte is treated as any cell's first byte.
      [[fallthrough]];
    case CsvState::StartField:
      if (c == '"') return {CsvState::InQuotedField, CsvAction::Skip};
      if (c == d) return {CsvState::StartField, CsvAction::EndCell};
      if (line_break(c)) return {CsvState::StartRecord, CsvAction::EndRow};
      return {CsvState::InField, CsvAction::Keep};
    case CsvState::InField:
      if (c == d) return {CsvState::StartField, CsvAction::EndCell};
      if (line_break(c)) return {CsvState::StartRecord, CsvAction::EndRow};
      // A quote inside a cell that did not begin with one is an ordinary byte.
      return {CsvState::InField, CsvAction::Keep};
    case CsvState::InQuotedField:
      if (c == '"') return {CsvState::QuoteInQuotedField, CsvAction::Skip};
      return {CsvState::InQuotedField, CsvAction::Keep};
    case CsvState::QuoteInQuotedField:
      if (c == '"') return {CsvState::InQuotedField, CsvAction::Keep};
      if (c == d) return {CsvState::StartField, CsvAction::EndCell};
      if (line_break(c)) return {CsvState::StartRecord, CsvAction::EndRow};
      return {CsvState::QuoteInQuotedField, CsvAction::Fail};
  }
  return {state, CsvAction::Fail};
}

char guess_delimiter(const char* at, const char* end) {
  int commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (; at < end && (quoted || !line_break(*at)); ++at) {
    if (*at == '"')
      quoted = !quoted;
    else if (quoted)
      continue;
    else if (*at == ',')
      ++commas;
    else if (*at == ';')
      ++semicolons;
    else if (*at == '\t')
      ++tabs;
  }
  // A tie with commas goes to the comma, and one between semicolons and tabs to the semicolon.
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

ReadStep read_csv_row(ContactReader& r) {
  for (;;) {
    r.cells.clear();
    r.cell_ends.clear();
    if (r.at >= r.end) return ReadStep::End;
    int start_line = r.line;
    CsvState state = CsvState::StartRecord;
    const char* at = r.at;
    const char* const end = r.end;
    // The cell's bytes from `run` to `at` are kept, appended in one piece
    // when a byte that is not the cell's comes.
    const char* run = at;
    auto end_run = [&] {
      // Leaves out the byte at `at`. For a doubled quote the first is dropped here and the second
      // starts the new run, so it is kept once.
      r.cells.append(run, static_cast<size_t>(at - run));
      run = at + 1;
    };
    auto end_cell = [&] { r.cell_ends.push_back(static_cast<uint32_t>(r.cells.size())); };
    bool broken = false;  // the row ended at a line break, which `at` is on
    while (at < end && !broken) {
      // Moves on with each blank line, so the row's line is that of its first cell.
      if (state == CsvState::StartRecord) start_line = r.line;
      CsvStep step = csv_transition(state, *at, r.delimiter);
      switch (step.action) {
        case CsvAction::Keep: break;
        case CsvAction::Skip: end_run(); break;
        case CsvAction::EndCell:
          end_run();
          end_cell();
          break;
        case CsvAction::EndRow:
          end_run();
          end_cell();
          broken = true;
          // Leaves `at` on the line break, so that CR LF is passed as one below and the line is
          // counted once.
          continue;
        case CsvAction::Fail:
          read_failed(r, r.line, "text after the closing quote of a field");
          r.at = at;
          return ReadStep::Malformed;
      }
      // A line break kept in quotes, or a blank line's.
      if (*at == '\n') ++r.line;
      state = step.state;
      ++at;
    }
    if (!broken) {
      if (state == CsvState::InQuotedField) {
        read_failed(r, start_line, "a quoted field that begins in this record is never closed");
        r.at = at;
        return ReadStep::Malformed;
      }
      r.cells.append(run, static_cast<size_t>(at - run));
      // Text that ends without a line break still closes its last cell: "a," gives two. After
      // blank lines alone there is no cell to close.
      if (state != CsvState::StartRecord) end_cell();
    }
    // The row's line end: CR LF, LF or a lone CR.
    if (at < end && *at == '\r') ++at;
    if (at < end && *at == '\n') ++at;
    if (broken) ++r.line;
    r.at = at;
    if (r.cell_ends.empty()) continue;
    r.row_line = start_line;
    return ReadStep::Contact;
  }
}

std::string_view csv_cell(const ContactReader& r, size_t i) {
  // With ends 3 and 5, cell 1 is bytes 3 and 4. The index must be below cell_ends.size().
  uint32_t begin = i == 0 ? 0 : r.cell_ends[i - 1];
  return std::string_view(r.cells).substr(begin, r.cell_ends[i] - begin);
}
