// The online program catalogue without a window: the records read from the server's
// "catalog.json", their display order, the texts that are shown and spoken for them, and
// the notice of programs added since the catalogue was last loaded.
//
// Threads: everything here is plain data and functions; read_catalog and sort_catalog run
// on the loading worker, the rest on the GUI thread (none of it keeps state of its own).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/settings_table.h"

namespace vornix {

// One program of the catalogue. The text fields hold the text form of the entry's values
// (a text unchanged, a whole number as its digits, null as the empty text); the year keeps
// its JSON value, since 0 and "0" mean "unknown" and an empty one shows nothing.
struct CatalogRecord {
    std::string name{};
    std::string author{};
    nlohmann::json year = "";
    // The entry's "url" when it is present and neither empty nor null, else its "file".
    std::string url{};
    // The address of the program's instructions text; may be empty.
    std::string instructions{};
};

// The text form of a JSON value in the catalogue: a text unchanged, a number in the number
// text of the system (whole numbers as digits), null as "", and anything else as compact JSON.
std::string catalog_value_text(const nlohmann::json& value);

// Reads the body of "catalog.json": bytes that are not UTF-8 become U+FFFD; a top level that
// is not an array gives no records; elements that are not objects, or lack "name", or have
// neither "url" nor "file", are left out. The records come in the order of the file.
// Throws std::runtime_error with a description in the interface language for a document
// that is not JSON (or nests deeper than our JSON reader takes).
std::vector<CatalogRecord> read_catalog(std::string_view body);

// Sorts by the catalogue's collation of names (catalog_sort_key: Czech whatever the user's
// locale), keeping the file's order of names with equal keys.
void sort_catalog(std::vector<CatalogRecord>& records);

// The year as shown and spoken: "unknown" (translated) for 0 or "0", "" for an empty text or
// null, else its text form.
std::string format_catalog_year(const nlohmann::json& year);

// The record's instructions address with the white space at its ends removed; none when
// nothing is left. Only such a record gives the F2 hint, and F2 opens only that address.
std::optional<std::string> catalog_instructions_address(const CatalogRecord& record);

// "name, author, year", both separators kept when a part is empty.
std::string catalog_record_text(const CatalogRecord& record);
// The same followed by ". Press F2 for instructions" (translated) when the record has
// instructions.
std::string catalog_record_text_with_hint(const CatalogRecord& record);

// The identity of a record for the new-program notice: its "url" trimmed, else its "name"
// trimmed; none when both are blank.
std::optional<std::string> catalog_record_id(const CatalogRecord& record);

// The identifiers remembered in "catalog_last_seen_ids": empty when the key is missing or not
// a list; elements that are null, empty, zero or false are dropped, the others taken as text.
std::vector<std::string> read_seen_catalog_ids(const Settings& settings);

// What a finished load says and remembers.
struct CatalogNotice {
    // The message of the notice, shown in its box; none when nothing is new (or on the
    // first load).
    std::optional<std::string> message;
    // The identifiers to remember, sorted by character code; none when nothing is to be
    // stored: a load that gave no record with an identifier (a failed or empty download)
    // keeps the list remembered before, so the next good load still announces what is new.
    std::optional<std::vector<std::string>> ids_to_store;
};

// Compares the records of a finished load with the identifiers remembered before.
CatalogNotice check_new_catalog_programs(const std::vector<CatalogRecord>& records,
                                         const std::vector<std::string>& seen_ids);

// Writes the identifiers into "catalog_last_seen_ids".
void write_seen_catalog_ids(Settings& settings, const std::vector<std::string>& ids);

// "A, B and C" with the translated "and"; "A" alone; "" for none.
std::string join_catalog_names(const std::vector<std::string>& names);

}  // namespace vornix
