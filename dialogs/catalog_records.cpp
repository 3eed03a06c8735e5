/*
 * Turns the catalogue's JSON into records, orders them, words them for display and speech, and
 * works out which programs are new. read_catalog fills the records through catalog_value_text, so
 * later functions work on plain text except for the year. The new-program check compares
 * catalog_record_id of each record with the list from read_seen_catalog_ids, and hands back the
 * list meant for write_seen_catalog_ids. Identifiers must therefore be built the same way from one
 * load to the next, or known programs would be announced as new.
 */
#include "dialogs/catalog_records.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>

#include "common/collation.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/json_read.h"
#include "common/text.h"

namespace vornix {

namespace {

using Json = nlohmann::json;

// Works on code points, so that strip sees whole characters and not single UTF-8 bytes.
std::string trimmed(const std::string& text) { return u32_to_utf8(strip(utf8_to_u32(text))); }

// The text form of a member of an entry, "" when the entry lacks it.
std::string member_text(const Json& entry, const char* key) {
    auto it = entry.find(key);
    return it == entry.end() ? std::string() : catalog_value_text(*it);
}

// Unlike is_truthy, this does not count 0 or false as empty: a "url" of 0 is kept as the text "0".
bool is_empty_value(const Json& value) {
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// Python's truth of a stored identifier: null, "", 0, false and empty lists or objects are
// false.
bool is_truthy(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    return !value.empty();
}

}  // namespace

std::string catalog_value_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    // Must come before the integer test, which is also true for unsigned values; those beyond the
    // range of long long would then come out wrong.
    if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_number_float()) return number_text(value.get<double>());
    return value.dump();
}

std::vector<CatalogRecord> read_catalog(std::string_view body) {
    // Every byte sequence that is not UTF-8 is replaced first, so the reader never refuses
    // the document for its encoding.
    const std::string text = u32_to_utf8(utf8_to_u32(body));
    Json document;
    try {
        document = parse_json<Json>(text);
    } catch (const std::exception& error) {
        // Replaces the parser's exception with one whose text is translated, keeping the parser's
        // reason in it.
        throw std::runtime_error(
            format_message(_("the catalog is not valid JSON: %s"), {json_error_text(error)}));
    }
    std::vector<CatalogRecord> records;
    if (!document.is_array()) return records;
    for (const Json& entry : document) {
        if (!entry.is_object() || !entry.contains("name")) continue;
        if (!entry.contains("url") && !entry.contains("file")) continue;
        CatalogRecord record;
        record.name = member_text(entry, "name");
        record.author = member_text(entry, "author");
        // An entry without "year" keeps the default empty text, which is shown as nothing.
        if (auto year = entry.find("year"); year != entry.end()) record.year = *year;
        auto url = entry.find("url");
        // The check above only asks whether a key exists. An entry with a null "url" and no "file"
        // is therefore kept with an empty address, and is later identified by its name.
        record.url = (url != entry.end() && !is_empty_value(*url)) ? catalog_value_text(*url)
                                                                   : member_text(entry, "file");
        record.instructions = member_text(entry, "instructions");
        records.push_back(std::move(record));
    }
    return records;
}

void sort_catalog(std::vector<CatalogRecord>& records) {
    // Each key is computed once here instead of at every comparison of the sort.
    std::vector<std::pair<std::string, CatalogRecord>> keyed;
    keyed.reserve(records.size());
    for (CatalogRecord& record : records)
        keyed.emplace_back(catalog_sort_key(record.name), std::move(record));
    // Only the keys are compared, and the stable sort leaves records with equal keys in their
    // incoming order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    records.clear();
    for (auto& [key, record] : keyed) records.push_back(std::move(record));
}

std::string format_catalog_year(const Json& year) {
    // Must precede the general conversion, which would show a zero year as "0". Only the exact
    // text "0" counts, so "00" is shown unchanged.
    if ((year.is_number() && year.get<double>() == 0.0) ||
        (year.is_string() && year.get_ref<const std::string&>() == "0"))
        return _("unknown");
    if (is_empty_value(year)) return "";
    return catalog_value_text(year);
}

std::optional<std::string> catalog_instructions_address(const CatalogRecord& record) {
    std::string address = trimmed(record.instructions);
    if (address.empty()) return std::nullopt;
    return address;
}

std::string catalog_record_text(const CatalogRecord& record) {
    return record.name + ", " + record.author + ", " + format_catalog_year(record.year);
}

std::string catalog_record_text_with_hint(const CatalogRecord& record) {
    std::string text = catalog_record_text(record);
    if (catalog_instructions_address(record)) text += ". " + _("Press F2 for instructions");
    return text;
}

std::optional<std::string> catalog_record_id(const CatalogRecord& record) {
    // The address comes first, so a program that is merely renamed keeps its identity.
    for (const std::string* part : {&record.url, &record.name}) {
        std::string id = trimmed(*part);
        if (!id.empty()) return id;
    }
    return std::nullopt;
}

std::vector<std::string> read_seen_catalog_ids(const Settings& settings) {
    std::vector<std::string> ids;
    if (!settings.is_object()) return ids;
    auto stored = settings.find(setting::catalog_last_seen_ids.key());
    if (stored == settings.end() || !stored->is_array()) return ids;
    for (const Settings& element : *stored) {
        if (!is_truthy(element)) continue;
        // Elements that are not texts are taken as JSON, so a stored 12 becomes "12".
        ids.push_back(element.is_string() ? element.get<std::string>() : element.dump());
    }
    return ids;
}

std::string join_catalog_names(const std::vector<std::string>& names) {
    if (names.empty()) return "";
    std::string text = names.front();
    // Handles only the names between the first and the last. For A, B and C, the text grows from
    // "A" to "A, B", and the next line adds the "and" with C.
    for (size_t i = 1; i + 1 < names.size(); ++i) text += ", " + names[i];
    if (names.size() > 1) text += " " + _("and") + " " + names.back();
    return text;
}

CatalogNotice check_new_catalog_programs(const std::vector<CatalogRecord>& records,
                                         const std::vector<std::string>& seen_ids) {
    // Sets drop duplicate identifiers and give the sorted order that set_difference requires.
    std::set<std::string> current;
    for (const CatalogRecord& record : records)
        if (std::optional<std::string> id = catalog_record_id(record)) current.insert(*id);

    CatalogNotice notice;
    if (current.empty()) return notice;
    // Filled before the early returns below, so a first load has its identifiers remembered
    // without a message. Only the current identifiers are included: once they are stored, a
    // program that left the catalogue counts as new when it returns.
    notice.ids_to_store = std::vector<std::string>(current.begin(), current.end());

    const std::set<std::string> old(seen_ids.begin(), seen_ids.end());
    if (old.empty()) return notice;
    std::set<std::string> added;
    std::set_difference(current.begin(), current.end(), old.begin(), old.end(),
                        std::inserter(added, added.end()));
    if (added.empty()) return notice;

    std::vector<std::string> names;
    // Goes through the records and not the set, so the names are listed in the order of the
    // records. Two records sharing one new identifier both add their name.
    for (const CatalogRecord& record : records) {
        std::optional<std::string> id = catalog_record_id(record);
        if (!id || !added.count(*id)) continue;
        if (std::string name = trimmed(record.name); !name.empty()) names.push_back(name);
    }
    // When every new record has a blank name, the identifiers stand in for the names, so the
    // message still lists something.
    if (names.empty()) names.assign(added.begin(), added.end());

    // Counts the names to be listed, which can differ from the number of new identifiers.
    const std::string count = std::to_string(names.size());
    if (names.size() == 1) {
        notice.message = format_named(_("1 new program was added to the catalog: %(name)s."),
                                      {{"name", names.front()}});
    } else {
        // Four names still take the short wording, five the one with "A total of". N_ only marks
        // the texts for translation; the chosen one is translated by _ below.
        const char* tmpl =
            names.size() <= 4 ? N_("%(count)d new programs were added to the catalog: %(names)s.")
                              : N_("A total of %(count)d new programs were added to the catalog: "
                                   "%(names)s.");
        notice.message =
            format_named(_(tmpl), {{"count", count}, {"names", join_catalog_names(names)}});
    }
    return notice;
}

void write_seen_catalog_ids(Settings& settings, const std::vector<std::string>& ids) {
    // Replaces the whole remembered list in the settings object; writing the settings to disk is
    // left to the caller.
    settings[std::string(setting::catalog_last_seen_ids.key())] = ids;
}

}  // namespace vornix
