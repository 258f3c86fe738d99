// The CardDAV operations over one connection, with their results as plain
// C++ values; dav_module.cpp hands them over as the ABI's structures.
#ifndef QUORBEL_DAV_CARDDAV_H
#define QUORBEL_DAV_CARDDAV_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dav/dav_api.h"
#include "dav/http.h"

namespace dav {

struct Book {
  std::string href;
  std::string display_name;
  std::string sync_token;
  std::string ctag;
  std::string etag;
  bool supports_sync = false;
};

struct Books {
  std::string principal;
  std::string home;
  std::vector<Book> books;
};

struct Item {
  std::string href;
  std::string etag;
  std::string data;
  int32_t outcome = kDavOk;
};

struct Items {
  std::vector<Item> items;
  std::string sync_token;
  uint32_t requests = 0;
};

int32_t discover(Connection& connection, Books& books, DavError& error);
int32_t create_book(Connection& connection, const char* home, const char* name, const char* display_name,
                    Books& made, DavError& error);
int32_t sync_collection(Connection& connection, const char* book, const char* token, Items& changes,
                        DavError& error);
int32_t list_collection(Connection& connection, const char* book, Items& cards, DavError& error);
int32_t multiget(Connection& connection, const char* book, const char* const* hrefs, size_t count, Items& cards,
                 DavError& error);
int32_t get_card(Connection& connection, const char* book, const char* href, Items& card, DavError& error);
int32_t put_card(Connection& connection, const char* book, const char* href, const char* data, size_t length,
                 const char* if_match, DavWritten& written, DavError& error);
int32_t delete_card(Connection& connection, const char* book, const char* href, const char* if_match,
                    DavError& error);

// Whether a card's bytes are within the bounds: at most `max_bytes`, no line
// (up to its LF) longer than `max_line`.
bool card_within(const std::string& data, uint64_t max_bytes, uint64_t max_line);

}  // namespace dav

#endif  // QUORBEL_DAV_CARDDAV_H
