#include "sync/engine.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "contacts/contact.h"
#include "contacts/categories.h"
#include "contacts/contact_reader.h"
#include "contacts/map_record.h"
#include "store/identity.h"
#include "store/record_text.h"
#include "sync/card_merge.h"

namespace {

constexpr size_t kBatch = 500;
constexpr int kRetries = 3;

// What the server holds of one href this run.
struct ServerCard {
  bool fetched = false;
  bool gone = false;
  std::string etag, data, uid;
  bool readable = false;
  AddressRecord record{};
};

// One contact on both sides (or about to be).
struct Pair {
  std::string uid, href, etag;  // etag: the one the state knew ("" for a create)
  int local = -1;               // index into the local contacts, -1 when the list removed it
  bool create = false;          // not on the server yet
  bool from_state = false;
};

std::string href_name(const std::string& uid) {
  bool safe = !uid.empty() && uid.size() <= 200;
  for (char c : uid)
    safe = safe && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.');
  if (safe && uid[0] != '.') return uid + ".vcf";
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest_bytes(uid.data(), uid.size())));
  return std::string("quorbel-") + hex + ".vcf";
}

std::string file_name_of(const std::string& uid) { return href_name(uid); }

std::string name_of(const AddressRecord& r) { return record_name_line(r); }

// The card a record without one on the server goes up as: its kept card
// with the record's changes and the record's UID (a phone's card often came
// without one), else a card of the record alone.
std::string card_to_create(const LocalContact& l, const CategoryTable& table) {
  if (l.kept && !l.kept->card.empty())
    return card_for_upload(l.kept->card, *l.kept->base, l.record, table, l.uid);
  return card_of_record(l.record, table, l.uid);
}

struct Run {
  const DavApi& api;
  DavSession* session;
  const std::string& book;
  CategoryTable& table;
  SyncResult& result;
  std::string why;
  CategoryMask in_use = 0;  // the slots the list's records are filed under

  bool fail(const char* what, const DavError& e) {
    result.lines.push_back(std::string(what) + ": " + e.message);
    result.ok = false;
    return false;
  }

  // Fetches `hrefs` in batches into `cards`.
  bool fetch(const std::vector<std::string>& hrefs, std::map<std::string, ServerCard>& cards) {
    for (size_t at = 0; at < hrefs.size(); at += kBatch) {
      size_t n = std::min(kBatch, hrefs.size() - at);
      std::vector<const char*> list;
      for (size_t i = 0; i < n; ++i) list.push_back(hrefs[at + i].c_str());
      DavItems* items = nullptr;
      DavError e{};
      if (api.multiget(session, book.c_str(), list.data(), n, &items, &e) != kDavOk)
        return fail("the server's cards could not be fetched", e);
      for (size_t i = 0; i < items->count; ++i) {
        const DavItem& it = items->items[i];
        ServerCard& c = cards[it.href];
        c.fetched = true;
        c.gone = it.outcome == kDavGone;
        if (it.outcome == kDavTooLarge) {
          result.lines.push_back(std::string("a card too large to take, left on the server: ") + it.href);
          c.fetched = false;
          continue;
        }
        if (it.outcome != kDavOk) continue;
        c.etag = it.etag;
        c.data.assign(it.data, it.length);
        c.uid = card_uid(c.data);
        c.readable = record_of_card(c.data, table, c.record, in_use);
      }
      api.free_items(items);
    }
    return true;
  }

  bool get(const std::string& href, ServerCard& c) {
    DavItems* items = nullptr;
    DavError e{};
    int32_t rc = api.get(session, book.c_str(), href.c_str(), &items, &e);
    c = ServerCard{};
    c.fetched = true;
    if (rc == kDavGone) {
      c.gone = true;
      return true;
    }
    if (rc != kDavOk || items->count != 1) {
      api.free_items(items);
      return fail("a card could not be fetched again", e);
    }
    c.etag = items->items[0].etag;
    c.data.assign(items->items[0].data, items->items[0].length);
    c.uid = card_uid(c.data);
    c.readable = record_of_card(c.data, table, c.record, in_use);
    api.free_items(items);
    return true;
  }
};

}  // namespace

bool record_of_card(const std::string& card, CategoryTable& table, AddressRecord& record, CategoryMask in_use) {
  ContactReader reader;
  Contact contact;
  MappedContact mapped;
  if (!start_reading(reader, card, ContactFormat::Vcard)) return false;
  if (read_contact(reader, contact) != ReadStep::Contact) return false;
  record = AddressRecord{};
  map_contact(contact, record, mapped);
  if (!mapped.has_name) return false;
  record.categories = categories_by_name(contact, table, mapped, in_use);
  return true;
}

SyncResult run_sync(const DavApi& api, DavSession* session, const std::string& book,
                    const std::vector<LocalContact>& local, const SyncState& state, CategoryTable& table,
                    const SyncOptions& options, const SyncJournal& journal, const SyncKeep& keep) {
  SyncResult result;
  Run run{api, session, book, table, result, {}};
  for (const LocalContact& l : local) run.in_use |= l.record.categories;
  const bool first_sync = state.token.empty() && state.entries.empty();

  // What changed on the server: by the token, else the whole listing.
  std::map<std::string, std::string> listed;  // href -> etag, changed (or every card, listed in full)
  std::set<std::string> gone;
  std::string token;
  bool full = state.token.empty();
  DavItems* items = nullptr;
  DavError e{};
  if (!full) {
    int32_t rc = api.sync(session, book.c_str(), state.token.c_str(), &items, &e);
    if (rc == kDavTokenRefused) {
      // The transport says why: a token the server no longer knows, or one
      // it failed on (Xandikos answers a token it cannot find with a 500).
      result.lines.push_back(e.message[0] != 0 ? std::string(e.message)
                                               : "the server no longer knows the last sync's token: the book is "
                                                 "to be listed in full");
      full = true;
    } else if (rc != kDavOk) {
      run.fail("the server's changes could not be listed", e);
      return result;
    }
  }
  // A full listing by a sync from no token (RFC 6578's initial sync) where
  // the server has one: Radicale answers it from its cache of ETags, about
  // eight times as fast as a PROPFIND of every card. A server without one
  // is listed by PROPFIND.
  int32_t listed_by_sync = full ? api.sync(session, book.c_str(), "", &items, &e) : kDavOk;
  if (listed_by_sync != kDavOk) {
    api.free_items(items);
    items = nullptr;
    // Only what a server without sync-collection answers (403, 405, 501, a
    // multistatus it cannot fill, a refusal of even no token) falls back to
    // PROPFIND; a login refused,
    // a server gone or too slow fails here, once.
    if (listed_by_sync != kDavForbidden && listed_by_sync != kDavServerError && listed_by_sync != kDavBadResponse &&
        listed_by_sync != kDavTokenRefused) {
      run.fail("the address book could not be listed", e);
      return result;
    }
    e = DavError{};
    if (api.list(session, book.c_str(), &items, &e) != kDavOk) {
      run.fail("the address book could not be listed", e);
      return result;
    }
  }
  token = items->sync_token;
  for (size_t i = 0; i < items->count; ++i) {
    const DavItem& it = items->items[i];
    if (it.outcome == kDavGone) gone.insert(it.href);
    else if (it.outcome == kDavOk) listed[it.href] = it.etag;
  }
  api.free_items(items);

  std::unordered_map<std::string, int> local_by_uid;
  for (size_t i = 0; i < local.size(); ++i) local_by_uid[local[i].uid] = static_cast<int>(i);
  std::vector<bool> local_paired(local.size(), false);

  // The pairs the state knows, and the creates it wrote down.
  std::vector<Pair> pairs;
  std::map<std::string, size_t> pair_of_href;
  std::set<std::string> uids_paired;
  for (const SyncEntry& s : state.entries) {
    if (pair_of_href.count(s.href) || uids_paired.count(s.uid)) continue;
    Pair p{s.uid, s.href, s.etag, -1, false, true};
    auto l = local_by_uid.find(s.uid);
    if (l != local_by_uid.end()) {
      p.local = l->second;
      local_paired[l->second] = true;
    }
    if (full && !listed.count(s.href)) gone.insert(s.href);
    pair_of_href[s.href] = pairs.size();
    uids_paired.insert(s.uid);
    pairs.push_back(p);
  }
  for (const SyncEntry& s : state.pending) {
    auto l = local_by_uid.find(s.uid);
    if (l == local_by_uid.end() || local_paired[l->second] || pair_of_href.count(s.href)) continue;
    Pair p{s.uid, s.href, "", l->second, true, false};
    local_paired[l->second] = true;
    pair_of_href[s.href] = pairs.size();
    uids_paired.insert(s.uid);
    pairs.push_back(p);
  }

  // What to fetch: what changed, what waits for room, the creates of an
  // earlier run, and every pair whose record the list changed or removed.
  std::set<std::string> want;
  for (const auto& l : listed) {
    auto p = pair_of_href.find(l.first);
    if (p != pair_of_href.end() && !pairs[p->second].create && pairs[p->second].etag == l.second &&
        !pairs[p->second].etag.empty())
      continue;  // as the last sync left it
    want.insert(l.first);
  }
  for (const std::string& h : state.waiting)
    if (!gone.count(h)) want.insert(h);
  for (const Pair& p : pairs) {
    if (gone.count(p.href)) continue;
    if (p.create) {
      want.insert(p.href);
      continue;
    }
    if (p.local < 0) {
      want.insert(p.href);
      continue;
    }
    const LocalContact& l = local[p.local];
    if (!l.kept || !same_record_content(*l.kept->base, l.record)) want.insert(p.href);
  }
  std::map<std::string, ServerCard> cards;
  if (!run.fetch(std::vector<std::string>(want.begin(), want.end()), cards)) return result;
  for (const std::string& g : gone) cards[g].gone = true;

  // Cards the state does not know: the same UID as a record, else (first
  // sync) the same name and address, else new to the list.
  std::unordered_map<std::string, std::vector<int>> by_key;
  if (first_sync)
    for (size_t i = 0; i < local.size(); ++i)
      if (!local_paired[i]) by_key[duplicate_key(local[i].record)].push_back(static_cast<int>(i));
  std::vector<std::string> new_cards;
  std::set<std::string> server_uids;
  std::unordered_map<std::string_view, int> by_card;  // unpaired records by their kept card's bytes
  bool by_card_made = false;
  for (auto& c : cards) {
    if (!c.second.fetched || c.second.gone || pair_of_href.count(c.first)) continue;
    if (!c.second.readable) {
      result.lines.push_back("a card without a name or that cannot be read, left on the server: " + c.first);
      continue;
    }
    const std::string& uid = c.second.uid;
    auto l = uid.empty() ? local_by_uid.end() : local_by_uid.find(uid);
    if (l != local_by_uid.end() && !local_paired[l->second] && !uids_paired.count(uid)) {
      Pair p{uid, c.first, "", l->second, false, false};
      local_paired[l->second] = true;
      pair_of_href[c.first] = pairs.size();
      uids_paired.insert(uid);
      pairs.push_back(p);
      continue;
    }
    if (uid.empty()) {
      // A card without a UID that a sync brought into the list and could
      // not write down (stopped between the list's save and the state's):
      // the record's kept card is that very card.
      if (!by_card_made) {
        by_card_made = true;
        for (size_t i = 0; i < local.size(); ++i)
          if (!local_paired[i] && local[i].kept && !local[i].kept->card.empty())
            by_card.emplace(local[i].kept->card, static_cast<int>(i));
      }
      auto k = by_card.find(c.second.data);
      if (k != by_card.end() && !local_paired[k->second]) {
        int i = k->second;
        by_card.erase(k);
        Pair p{local[i].uid, c.first, "", i, false, false};
        local_paired[i] = true;
        pair_of_href[c.first] = pairs.size();
        pairs.push_back(p);
        continue;
      }
    }
    if (first_sync) {
      auto k = by_key.find(duplicate_key(c.second.record));
      if (k != by_key.end() && !k->second.empty()) {
        int i = k->second.back();
        k->second.pop_back();
        if (!local_paired[i]) {
          Pair p{local[i].uid, c.first, "", i, false, false};
          local_paired[i] = true;
          pair_of_href[c.first] = pairs.size();
          pairs.push_back(p);
          continue;
        }
      }
    }
    if (!uid.empty() && (uids_paired.count(uid) || server_uids.count(uid)))
      result.lines.push_back("the UID " + uid + " is on more than one card; " + c.first +
                             " is taken as a contact of its own");
    server_uids.insert(uid);
    new_cards.push_back(c.first);
  }

  // The plan.
  struct Push {
    size_t pair;
    std::string card;
    AddressRecord record{};  // what the list holds once it is written
    bool create;
    std::optional<AddressRecord> against{};  // the server's record the change was merged with
  };
  std::vector<Push> pushes;
  std::vector<size_t> server_removals;  // pairs
  std::vector<LocalChange> changes;
  std::vector<bool> settled(pairs.size(), false);  // the pair ends this run in the state
  std::vector<std::string> keep_card(pairs.size());
  std::vector<AddressRecord> keep_base(pairs.size());
  std::vector<std::string> keep_etag(pairs.size());
  std::vector<std::string> recheck;
  size_t local_removals = 0;

  auto conflict_lines = [&](const std::string& who, const std::vector<FieldConflict>& conflicts, const char* how) {
    for (const FieldConflict& f : conflicts)
      result.lines.push_back("conflict: " + who + ": " + f.field + ": the list has \"" + f.local +
                             "\", the server \"" + f.server + "\"; " + how);
  };

  for (size_t i = 0; i < pairs.size(); ++i) {
    Pair& p = pairs[i];
    const ServerCard* s = cards.count(p.href) ? &cards[p.href] : nullptr;
    bool server_gone = s && s->gone;
    bool fetched = s && s->fetched && !s->gone && s->readable;
    const LocalContact* l = p.local >= 0 ? &local[p.local] : nullptr;
    bool ours = false;
    if (p.create) {
      if (fetched) {
        // Sent by a run that ended before it could say so: the card is ours.
        p.create = false;
        ours = true;
      } else {
        Push push{i, card_to_create(*l, table), l->record, true};
        pushes.push_back(push);
        continue;
      }
    }
    if (!l) {
      if (server_gone || (s && s->fetched && s->gone)) continue;  // removed on both sides
      if (fetched && s->etag != p.etag) {
        // A change beats a removal: the contact comes back.
        changes.push_back({LocalChange::Add, p.uid, s->record});
        settled[i] = true;
        keep_card[i] = s->data;
        keep_base[i] = s->record;
        keep_etag[i] = s->etag;
        continue;
      }
      if (!fetched) {
        settled[i] = true;  // cannot tell now; asked again next time
        keep_etag[i] = p.etag;
        recheck.push_back(p.href);
        continue;
      }
      server_removals.push_back(i);
      continue;
    }
    // What both sides held when they last agreed: the kept card's record,
    // or the card this list sent. Without either (a record typed in this
    // list paired with a card it has never seen, a kept card lost) nothing
    // says which side changed what.
    // A pair made now shares the kept card's past only when the server
    // holds that very card: a card imported on this computer and one the
    // book got from elsewhere have none in common.
    const bool shared_past = l->kept && (p.from_state || (fetched && l->kept->card == s->data));
    const AddressRecord* base = shared_past ? l->kept->base : ours ? &s->record : nullptr;
    bool local_changed = !base || !same_record_content(*base, l->record);
    if (server_gone) {
      if (local_changed) {
        // A change beats a removal: the card goes back.
        pushes.push_back({i, card_to_create(*l, table), l->record, true});
        result.lines.push_back("changed in the list, removed on the server, so put back: " + name_of(l->record));
      } else {
        changes.push_back({LocalChange::Remove, p.uid, l->record});
        ++local_removals;
      }
      continue;
    }
    if (!fetched) {
      // Unchanged on the server and in the list.
      settled[i] = true;
      keep_etag[i] = p.etag;
      if (s && s->fetched && !s->readable) recheck.push_back(p.href);
      continue;
    }
    bool server_changed = s->etag != p.etag || !p.from_state || !base;
    FieldMerge m = merge_fields(base, l->record, server_changed ? s->record : *base, options.policy);
    const std::string who = name_of(l->record);
    if (!m.conflicts.empty() && options.policy == ConflictPolicy::Stop) {
      conflict_lines(who, m.conflicts, "left as it is on both sides");
      result.conflicts_left = true;
      settled[i] = true;
      keep_etag[i] = p.etag;
      recheck.push_back(p.href);
      continue;
    }
    if (!m.conflicts.empty()) {
      bool server_wins = options.policy == ConflictPolicy::Server;
      conflict_lines(who, m.conflicts, server_wins ? "the server's taken" : "the list's taken");
      std::string loser = server_wins ? merge_record_into_card(s->data, s->record, l->record, table) : s->data;
      std::string why;
      if (!options.dry_run && !keep("conflicts", file_name_of(p.uid), loser, why)) {
        result.lines.push_back("the losing version could not be kept: " + why);
        return result;
      }
    }
    if (!same_record_content(m.merged, l->record)) changes.push_back({LocalChange::Update, p.uid, m.merged});
    if (!same_record_content(m.merged, s->record)) {
      pushes.push_back({i, merge_record_into_card(s->data, s->record, m.merged, table), m.merged, false, s->record});
      p.etag = s->etag;
    } else {
      settled[i] = true;
      keep_card[i] = s->data;
      keep_base[i] = s->record;
      keep_etag[i] = s->etag;
    }
  }

  // Records the server has not seen: creates to hrefs of their own.
  for (size_t i = 0; i < local.size(); ++i) {
    if (local_paired[i]) continue;
    std::string href = book + href_name(local[i].uid);
    if (pair_of_href.count(href) || cards.count(href)) href = book + href_name(new_uuid());
    Pair p{local[i].uid, href, "", static_cast<int>(i), true, false};
    pair_of_href[href] = pairs.size();
    pairs.push_back(p);
    settled.push_back(false);
    keep_card.emplace_back();
    keep_base.emplace_back();
    keep_etag.emplace_back();
    pushes.push_back({pairs.size() - 1, card_to_create(local[i], table), local[i].record, true});
  }

  // Cards new to the list, as far as it has room.
  size_t room = options.room + local_removals;
  std::vector<std::string> waiting;
  std::set<std::string> taken_uids;
  for (const LocalContact& l : local) taken_uids.insert(l.uid);
  for (const std::string& h : new_cards) {
    ServerCard& c = cards[h];
    if (room == 0) {
      waiting.push_back(h);
      result.lines.push_back("no room in the list for " + name_of(c.record) + " (" + h + "): left on the server");
      continue;
    }
    --room;
    std::string uid = c.uid;
    if (uid.empty() || uid.size() > kUidMax || taken_uids.count(uid)) uid = new_uuid();
    taken_uids.insert(uid);
    changes.push_back({LocalChange::Add, uid, c.record});
    Pair p{uid, h, c.etag, -1, false, false};
    pairs.push_back(p);
    settled.push_back(true);
    keep_card.push_back(c.data);
    keep_base.push_back(c.record);
    keep_etag.push_back(c.etag);
  }

  // The guard: a first sync never deletes; a run that would delete more
  // than a tenth of either side (and at least 25), or every contact of a
  // side however few (a book emptied on the server, a list emptied), needs
  // --allow-deletions.
  size_t server_size = pairs.size();
  auto guarded = [&](size_t removals, size_t of) {
    return removals > 0 && (removals == of || (removals >= 25 && removals * 10 > of)) &&
           (options.allow_deletions < 0 || removals > static_cast<size_t>(options.allow_deletions));
  };
  if (first_sync && (local_removals > 0 || !server_removals.empty())) {
    result.lines.push_back("a first sync removes nothing");
    return result;
  }
  if (guarded(local_removals, local.size()) || guarded(server_removals.size(), server_size)) {
    if (local_removals == local.size())
      result.lines.push_back("every contact of the list is gone from the server's address book");
    else if (server_removals.size() == server_size)
      result.lines.push_back("every contact of the server's address book is gone from the list");
    result.lines.push_back("stopped: this sync would remove " + std::to_string(local_removals) +
                           " records of the list's " + std::to_string(local.size()) + " and " +
                           std::to_string(server_removals.size()) + " cards of the server's; give --allow-deletions " +
                           std::to_string(std::max(local_removals, server_removals.size())) + " to let it");
    return result;
  }

  // What the run does to each side: as planned, and once the writes are
  // done, what they did (a write a 412 turned into a conflict changed
  // nothing; a merge after one may have changed the list).
  auto count = [&](const std::vector<bool>* written_ok) {
    result.list = SyncCounts{};
    for (const LocalChange& c : changes) {
      SyncCounts& n = result.list;
      if (c.kind == LocalChange::Add) ++n.added;
      else if (c.kind == LocalChange::Update) ++n.changed;
      else ++n.removed;
    }
    result.server.added = result.server.changed = 0;
    for (size_t k = 0; k < pushes.size(); ++k)
      if (written_ok == nullptr || (*written_ok)[k])
        (pushes[k].create && !pairs[pushes[k].pair].from_state ? result.server.added : result.server.changed)++;
  };
  count(nullptr);
  result.server.removed = server_removals.size();

  if (options.dry_run) {
    for (const LocalChange& c : changes)
      result.lines.push_back(std::string("would ") +
                             (c.kind == LocalChange::Add ? "add to the list: " :
                              c.kind == LocalChange::Update ? "change in the list: " : "remove from the list: ") +
                             name_of(c.record));
    for (const Push& p : pushes)
      result.lines.push_back(std::string(!p.create                    ? "would change on the server: "
                                         : pairs[p.pair].from_state ? "would put back on the server: "
                                                                    : "would add to the server: ") +
                             name_of(p.record));
    for (size_t i : server_removals)
      result.lines.push_back("would remove from the server: " + pairs[i].href);
    result.ok = !result.conflicts_left;
    return result;
  }

  // The creates are written down before they are sent.
  SyncState journaled = state;
  for (const Push& p : pushes)
    if (p.create) journaled.pending.push_back({pairs[p.pair].href, "", pairs[p.pair].uid});
  std::string why;
  if (!journaled.pending.empty() && !journal(journaled, why)) {
    result.lines.push_back("the creates could not be written down: " + why);
    return result;
  }

  // Every write conditional; a 412 fetches the card again and merges again.
  std::vector<std::string> written;
  std::vector<bool> written_ok;
  for (Push& push : pushes) {
    Pair& p = pairs[push.pair];
    const LocalContact* l = p.local >= 0 ? &local[p.local] : nullptr;
    bool done = false;
    for (int attempt = 0; attempt < kRetries && !done; ++attempt) {
      DavWritten w{};
      DavError err{};
      int32_t rc = api.put(session, book.c_str(), p.href.c_str(), push.card.data(), push.card.size(),
                           push.create ? nullptr : p.etag.c_str(), &w, &err);
      if (rc == kDavOk) {
        done = true;
        break;
      }
      if (rc != kDavChanged && !(rc == kDavGone && !push.create)) {
        run.fail("a card could not be written", err);
        return result;
      }
      ServerCard now;
      if (!run.get(p.href, now)) return result;
      if (now.gone) {
        push.create = true;
        continue;
      }
      if (!now.readable || !l) break;
      // The change was merged with the server's card as it was; what came
      // since is the server's.
      const AddressRecord* base = push.against ? &*push.against : l->kept ? l->kept->base : nullptr;
      FieldMerge m = merge_fields(base, push.record, now.record, options.policy);
      if (!m.conflicts.empty() && options.policy == ConflictPolicy::Stop) {
        conflict_lines(name_of(push.record), m.conflicts, "left as it is on both sides");
        result.conflicts_left = true;
        break;
      }
      push.create = false;
      p.etag = now.etag;
      push.card = merge_record_into_card(now.data, now.record, m.merged, table);
      push.against = now.record;
      if (!same_record_content(m.merged, push.record)) {
        bool found = false;
        for (LocalChange& c : changes)
          if (c.uid == p.uid && c.kind == LocalChange::Update) {
            c.record = m.merged;
            found = true;
          }
        if (!found) changes.push_back({LocalChange::Update, p.uid, m.merged});
        push.record = m.merged;
      }
    }
    written_ok.push_back(done);
    if (done) {
      settled[push.pair] = true;
      written.push_back(p.href);
    } else {
      settled[push.pair] = true;
      keep_etag[push.pair] = p.etag;
      recheck.push_back(p.href);
    }
  }

  count(&written_ok);

  // Removals: the card goes to the trash first, and only that version is deleted.
  std::set<std::string> removed_hrefs;
  for (size_t i : server_removals) {
    Pair& p = pairs[i];
    ServerCard& s = cards[p.href];
    std::string why2;
    if (!keep("trash", file_name_of(p.uid), s.data, why2)) {
      result.lines.push_back("a card could not be kept in the trash, so it stays: " + why2);
      return result;
    }
    DavError err{};
    int32_t rc = api.remove(session, book.c_str(), p.href.c_str(), s.etag.c_str(), &err);
    if (rc == kDavChanged) {
      ServerCard now;
      if (!run.get(p.href, now)) return result;
      if (!now.gone && now.readable) {
        changes.push_back({LocalChange::Add, p.uid, now.record});
        ++result.list.added;
        settled[i] = true;
        keep_card[i] = now.data;
        keep_base[i] = now.record;
        keep_etag[i] = now.etag;
      }
      --result.server.removed;
      continue;
    }
    if (rc != kDavOk && rc != kDavGone) {
      run.fail("a card could not be removed", err);
      return result;
    }
    removed_hrefs.insert(p.href);
  }

  // What the server made of what it was given becomes the base.
  std::map<std::string, ServerCard> back;
  if (!run.fetch(written, back)) return result;
  for (size_t i = 0; i < pairs.size(); ++i) {
    auto b = back.find(pairs[i].href);
    if (b == back.end() || !b->second.fetched || b->second.gone) continue;
    keep_card[i] = b->second.data;
    keep_base[i] = b->second.readable ? b->second.record : AddressRecord{};
    keep_etag[i] = b->second.etag;
    if (!b->second.readable) keep_card[i].clear();
  }

  // The token the next sync goes from: the server's after this sync's own
  // writes, when the changes since the first token are those writes and
  // nothing else. A server may leave out of its changes a card made and
  // removed since the token it is asked about (RFC 6578 lets it), so from
  // the first token a card this sync made and another client then removed
  // would never be known to be gone. A change of anyone else's meanwhile
  // keeps the first token, for the next sync to see it.
  if (!token.empty() && (!written.empty() || !removed_hrefs.empty())) {
    std::map<std::string, std::string> written_etags;
    for (const auto& b : back)
      if (b.second.fetched && !b.second.gone) written_etags[b.first] = b.second.etag;
    DavItems* since = nullptr;
    DavError e2{};
    if (api.sync(session, book.c_str(), token.c_str(), &since, &e2) == kDavOk && since->sync_token[0] != 0) {
      bool ours = true;
      for (size_t i = 0; i < since->count && ours; ++i) {
        const DavItem& it = since->items[i];
        auto w = written_etags.find(it.href);
        ours = it.outcome == kDavGone ? removed_hrefs.count(it.href) != 0
                                       : w != written_etags.end() && !w->second.empty() && w->second == it.etag;
      }
      if (ours) token = since->sync_token;
    }
    api.free_items(since);
  }

  // The state to write once the list is saved, and the kept cards.
  result.state.token = token;
  result.state.synced = 0;
  std::set<std::string> removed_uids;
  for (const LocalChange& c : changes)
    if (c.kind == LocalChange::Remove) removed_uids.insert(c.uid);
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (!settled[i] || removed_uids.count(pairs[i].uid)) continue;
    result.state.entries.push_back({pairs[i].href, keep_etag[i], pairs[i].uid});
    if (!keep_card[i].empty()) result.kept.push_back({pairs[i].uid, keep_base[i], keep_card[i]});
  }
  result.state.waiting = waiting;
  for (const std::string& h : recheck) result.state.waiting.push_back(h);
  result.changes = std::move(changes);
  result.ok = !result.conflicts_left;
  return result;
}
