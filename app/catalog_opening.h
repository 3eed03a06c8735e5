// A program chosen in the online catalogue, without a window: which address is downloaded
// for a record, how its bytes are opened (a tokenised file, a listing, or a file whose
// address shows neither), and what is put into the editor and said about it.
//
// Threads: plain functions; the plan is made on the GUI thread, the opening on the GUI
// thread once the download has ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/program_line.h"

namespace vornix {

// How the downloaded bytes are read, by the end of the downloaded address.
enum class CatalogOpener {
    tokenised,  // ".bas"
    listing,    // ".txt"
    guess,      // neither: tokenised when the bytes read as lines, else a listing
};

struct CatalogDownloadPlan {
    std::string final_url;
    CatalogOpener opener = CatalogOpener::guess;
    // The data of the "play_game" usage event: the record's address as the catalogue gives it.
    std::string usage_data;
};

// The download of the record address `record_url` (white space around it ignored), relative
// ones inside `programs_folder` (the catalogue's HTTPS programs folder, ending in "/"); none
// when the address may not be fetched: an absolute address that is not HTTPS, or a relative
// one that climbs out of the folder.
std::optional<CatalogDownloadPlan> plan_catalog_download(std::string_view record_url,
                                                         std::string_view programs_folder);

struct CatalogOpening {
    // What the editor shows ("\n" line breaks), counted as not modified.
    std::string editor_text;
    // The lines for the interpreter, with their bytes as read (a tokenised file); none for
    // a listing, whose numbered lines are taken from the editor text.
    std::optional<std::vector<VornixBasicLine>> lines;
    // The output area is emptied first (everything but the plain listing).
    bool erase_output = false;
    // Spoken first, not shown.
    std::string sentence;
    // Spoken one after the other after the sentence, each also listed as a " - " line.
    std::vector<std::string> errors;
    // The setting "run_after_open_from_catalog" is read once the sentence has been heard
    // (the listing), not when the file is opened.
    bool run_setting_read_after_sentence = false;
};

// Opens the downloaded bytes. `suppress_errors` is the setting
// "suppress_load_errors_after_loading". Never fails: a listing's bytes that are not UTF-8
// become U+FFFD, and CR LF and a lone CR become "\n".
CatalogOpening open_catalog_download(std::string_view bytes, CatalogOpener opener,
                                     bool suppress_errors);

}  // namespace vornix
