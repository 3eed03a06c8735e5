#include "app/lang.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "app/message_catalogue.h"
#include "common/atomic_file.h"
#include "common/language.h"
#include "common/paths.h"
// After the wxWidgets headers, so that `_` is this system's function (see common/i18n.h).
#include "common/i18n.h"

namespace vornix {
namespace {

const char kDomain[] = "vornix";

// Collects what wxWidgets logs while a catalogue is read, so that the reason for a failure
// can be named in the diagnostic line instead of being shown in a log window.
class CollectingLog : public wxLog {
public:
    std::string text;

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
        if (!text.empty()) text += "; ";
        text += msg.utf8_string();
    }
};

// The fault of the catalogue file at `path`, or "" when it is sound.
std::string catalogue_file_fault(const std::string& path) {
    std::string bytes;
    try {
        bytes = read_file(path);
    } catch (const std::exception& error) {
        return error.what();
    }
    const std::string fault = message_catalogue_fault(bytes);
    return fault.empty() ? fault : path + ": " + fault;
}

// Serves exactly one catalogue file for exactly one language code. wxWidgets' own file
// loader would also search the system's folders and other spellings of the code, and it
// needs an application object, which does not exist yet when Czech is first selected.
class SingleCatalogueLoader : public wxTranslationsLoader {
public:
    SingleCatalogueLoader(std::string lang_code, std::string path)
        : lang_code_(std::move(lang_code)), path_(std::move(path)) {}

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override {
        std::error_code ec;
        if (lang.utf8_string() != lang_code_ || !std::filesystem::exists(path_, ec)) return nullptr;
        if (!catalogue_file_fault(path_).empty()) return nullptr;
        return wxMsgCatalog::CreateFromFile(wxString::FromUTF8(path_), domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override {
        wxArrayString available;
        available.push_back(wxString::FromUTF8(lang_code_));
        return available;
    }

private:
    std::string lang_code_;
    std::string path_;
};

std::string catalogue_path(const std::string& lang_code) {
    return (std::filesystem::path(get_locale_dir()) / lang_code / "LC_MESSAGES" /
            (std::string(kDomain) + ".mo"))
        .string();
}

struct LoadedCatalogue {
    // Owns the catalogue; null when there is none, so texts stay unchanged.
    std::shared_ptr<const wxTranslations> translations;
    std::string error;  // non-empty: the catalogue exists but could not be used
};

LoadedCatalogue load_catalogue(const std::string& lang_code) {
    LoadedCatalogue result;
    if (!is_safe_language_code(lang_code)) {
        result.error = "not a valid language code";
        return result;
    }
    const std::string path = catalogue_path(lang_code);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return result;

    if (std::string fault = catalogue_file_fault(path); !fault.empty()) {
        result.error = std::move(fault);
        return result;
    }
    auto translations = std::make_shared<wxTranslations>();
    translations->SetLoader(new SingleCatalogueLoader(lang_code, path));
    translations->SetLanguage(wxString::FromUTF8(lang_code));
    CollectingLog collector;
    wxLog* previous = wxLog::SetActiveTarget(&collector);
    const bool loaded = translations->AddCatalog(kDomain) &&
                        translations->IsLoaded(kDomain);
    wxLog::SetActiveTarget(previous);
    if (loaded) {
        result.translations = std::move(translations);
    } else {
        result.error = collector.text.empty() ? path + ": not a valid message catalogue"
                                              : collector.text;
    }
    return result;
}

struct ToolkitLanguage {
    wxLanguage language;
    const char* code;
};

ToolkitLanguage toolkit_language(const std::string& lang_code) {
    if (lang_code == "cs") return {wxLANGUAGE_CZECH, "cs"};
    if (lang_code == "es") return {wxLANGUAGE_SPANISH, "es"};
    if (lang_code == "sk") return {wxLANGUAGE_SLOVAK, "sk"};
    return {wxLANGUAGE_ENGLISH, "en"};
}

// Puts wxWidgets' own translations object in step with the language, for the texts that
// the toolkit translates itself: the toolkit language of the table, with the "vornix"
// catalogue of that language; the toolkit's standard catalogue is not added. wxLocale is
// not used: it would change the C library's locale.
void set_toolkit_language(const std::string& lang_code) {
    const ToolkitLanguage toolkit = toolkit_language(lang_code);
    wxLogNull quiet;
    auto* translations = new wxTranslations;
    translations->SetLoader(new SingleCatalogueLoader(toolkit.code, catalogue_path(toolkit.code)));
    translations->SetLanguage(toolkit.language);
    translations->AddCatalog(kDomain);
    wxTranslations::Set(translations);  // releases the previous object
}

}  // namespace

std::string get_locale_dir() { return get_app_path("locales"); }

void set_language(const std::string& lang_code) {
    set_language_code(lang_code);
    LoadedCatalogue loaded = load_catalogue(lang_code);
    if (!loaded.error.empty() && lang_code != "en") {
        std::cout << "VAROVÁNÍ: Nepodařilo se načíst překlad pro jazyk '" << lang_code
                  << "': " << loaded.error << std::endl;
    }
    if (loaded.translations) {
        std::shared_ptr<const wxTranslations> translations = loaded.translations;
        set_translator([translations](const std::string& message) -> std::string {
            const wxString* translated =
                translations->GetTranslatedString(wxString::FromUTF8(message), kDomain);
            if (!translated || translated->empty()) return message;
            // Threads share the catalogue's strings, and a wxString converts through a
            // cache of its own that each conversion rewrites; a copy has its own cache.
            return wxString(*translated).utf8_string();
        });
    } else {
        set_translator(nullptr);
    }
    set_toolkit_language(lang_code);
}

void init_language() { set_language("cs"); }


}  // namespace vornix
