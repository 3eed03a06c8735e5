// SAVE writes into the programs folder and never overwrites; LOAD and DIR only ask the host.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

#include "basic/program_file.h"
#include "common/atomic_file.h"
#include "statements_support.h"

namespace vornix::test {
namespace {

namespace fs = std::filesystem;

class FileStatements : public StatementFixture {
protected:
    fs::path programs() const { return dir_ / "programs"; }
    // Lists everything below the folder, subfolders included, as paths relative to it. The
    // iterator's order is unspecified, hence the sort, and it throws if the folder does not exist.
    std::vector<std::string> files_in(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(entry.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

const char* const GAME = "10 PRINT \"HELLO\"\n20 GOTO 10\n";

TEST_F(FileStatements, SaveWritesATokenisedFileOnceAndNeverOverwrites) {
    load(GAME);
    direct("SAVE \"game\"");
    EXPECT_EQ(output_, "File 'game.bas' saved.\n");
    const fs::path file = programs() / "game.bas";
    const std::string first = read_file(file.string());
    // Parsing the file back shows that it is a tokenised program and not merely a file with the
    // right name.
    auto parsed = parse_bas_file(file.string());
    ASSERT_EQ(parsed.lines_list.size(), 2u);
    EXPECT_EQ(u32_to_utf8(parsed.lines_list[1].to_text()), "20 GOTO 10");

    load("10 PRINT \"OTHER\"\n");
    output_.clear();
    direct("SAVE \"game\"");
    // The refusal names the full path, while the success message gives only the file name.
    EXPECT_EQ(output_, "ERROR: File '" + file.string() + "' already exists.\n");
    EXPECT_EQ(read_file(file.string()), first);
    // The exact list also shows that neither SAVE left a temporary file beside the program.
    EXPECT_EQ(files_in(programs()), std::vector<std::string>{"game.bas"});
}

TEST_F(FileStatements, TheExtensionChoosesTheFormat) {
    load(GAME);
    // The extension is matched without regard to case, so ".TXT" gives a plain listing. An
    // extension such as ".dat" is kept but gets the tokenised format, and a name without one loses
    // its outer blanks and gains ".bas".
    direct("SAVE \"listing.TXT\"");
    direct("SAVE \"game.dat\"");
    direct("SAVE \"  spaced  \"");
    EXPECT_EQ(read_file((programs() / "listing.TXT").string()), "10 PRINT \"HELLO\"\n20 GOTO 10\n");
    EXPECT_EQ(parse_bas_file((programs() / "game.dat").string()).lines_list.size(), 2u);
    EXPECT_EQ(files_in(programs()), (std::vector<std::string>{"game.dat", "listing.TXT", "spaced.bas"}));
}

TEST_F(FileStatements, SubfoldersAndAbsolutePathsAreCreated) {
    load(GAME);
    direct("SAVE \"demos/pong\"");
    // This path lies outside the programs folder and none of its parent folders is created by the
    // test, so SAVE has to make both levels itself.
    const fs::path absolute = dir_ / "elsewhere" / "deep" / "x.bas";
    direct("SAVE \"" + absolute.string() + "\"");
    EXPECT_TRUE(fs::is_regular_file(programs() / "demos" / "pong.bas"));
    EXPECT_TRUE(fs::is_regular_file(absolute));
    EXPECT_EQ(output_, "File 'pong.bas' saved.\nFile 'x.bas' saved.\n");
}

TEST_F(FileStatements, SaveReportsEachMistakeAsABasicRuntimeError) {
    load(GAME);
    // The messages show the order of the checks: "a?b" is reported with ".bas" already added, but
    // the names made of dots are reported without it, so they are refused before the extension
    // could hide them. For "demos/..." only the last component is named.
    const std::pair<const char*, const char*> cases[] = {
        {"10 SAVE", "Syntax error: SAVE command expects exactly one argument (e.g., SAVE \"program\")."},
        {"10 SAVE \"a\", \"b\"", "Syntax error: SAVE command expects exactly one argument (e.g., SAVE \"program\")."},
        {"10 SAVE game", "Syntax error: Filename must be in quotes (e.g., SAVE \"program\")."},
        {"10 SAVE \"  \"", "Syntax error: Missing filename."},
        {"10 SAVE \"a?b\"", "Invalid characters in filename: a?b.bas"},
        // A name of dots only would be saved as a hidden file such as "..bas".
        {"10 SAVE \".\"", "Invalid characters in filename: ."},
        {"10 SAVE \"..\"", "Invalid characters in filename: .."},
        {"10 SAVE \"demos/...\"", "Invalid characters in filename: ..."},
    };
    for (const auto& [program, message] : cases) {
        output_.clear();
        run_program(program);
        EXPECT_EQ(output_, std::string("ERROR on line 10 (type: BasicRuntimeError): ") + message + "\n") << program;
    }
    // No refused name may leave anything behind, not even the "demos" folder.
    EXPECT_TRUE(files_in(programs()).empty());
}

TEST_F(FileStatements, AnEmptyProgramIsSyncedFromTheEditorFirst) {
    int syncs = 0;
    interp_.reset();
    direct("SAVE \"empty\"");
    EXPECT_EQ(output_, "ERROR: Program is empty or contains no numbered lines.\n");

    // Stands in for the editor: it replaces the empty program with one line, which the same SAVE
    // must then write.
    interp_.sync_program_from_editor_callback = [&] {
        ++syncs;
        interp_.reset();
        interp_.load_program(text_to_lines(U"10 PRINT 1"));
    };
    output_.clear();
    direct("SAVE \"synced\"");
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(output_, "File 'synced.bas' saved.\n");

    // The previous step left a program loaded, and this case needs an empty one so that SAVE turns
    // to the editor again. The exception's text must end up in the error message, and nothing may
    // escape from the statement.
    interp_.reset();
    interp_.sync_program_from_editor_callback = [] { throw std::runtime_error("editor gone"); };
    output_.clear();
    direct("SAVE \"broken\"");
    EXPECT_EQ(output_, "ERROR: Failed to synchronize program from editor: editor gone\n");
}

TEST_F(FileStatements, ASavedCallbackGetsTheFullPath) {
    std::vector<std::string> saved;
    interp_.program_saved_callback = [&](const std::string& path) {
        saved.push_back(path);
        // The file is already written when the callback runs, so its exception must not turn the
        // success message into an error.
        throw std::runtime_error("ignored");
    };
    load(GAME);
    direct("SAVE \"game\"");
    EXPECT_EQ(saved, std::vector<std::string>{(programs() / "game.bas").string()});
    EXPECT_EQ(output_, "File 'game.bas' saved.\n");
}

// A write that fails half-way (here: the file size limit of the process) leaves nothing
// behind, so the same SAVE succeeds once the cause is gone.
TEST_F(FileStatements, AFailedWriteLeavesNoFileAndARetrySucceeds) {
    // The REM text alone is 3000 bytes, so the file is sure to cross the 1000-byte limit set below
    // and the write breaks off part-way.
    std::string big = "10 REM ";
    big += std::string(3000, 'x');
    load(big + "\n20 PRINT 1\n");

    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error that SAVE can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    direct("SAVE \"big\"");
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    // A search from position 0 that must match at 0 is a prefix test; the rest of the message
    // depends on the system's error text.
    EXPECT_EQ(output_.rfind("ERROR: Cannot save file: ", 0), 0u) << output_;
    EXPECT_TRUE(files_in(programs()).empty());

    output_.clear();
    direct("SAVE \"big\"");
    EXPECT_EQ(output_, "File 'big.bas' saved.\n");
    EXPECT_EQ(files_in(programs()), std::vector<std::string>{"big.bas"});
}

// On a file system without hard links or an exclusive rename (FAT, exFAT) SAVE puts its
// file over an empty placeholder. A save killed between the two leaves the placeholder
// empty, with the whole program in its temporary file: the placeholder blocks no later
// SAVE, and the temporary completes the killed save instead of being removed.
class SaveWithoutLinks : public FileStatements {
protected:
    // The first member makes placement act as if hard links and exclusive rename were unavailable;
    // the second is a hook that runs between the placeholder and the rename. The setting belongs
    // to the process and not to the fixture, so TearDown has to put the default back for later
    // tests.
    void SetUp() override { set_placement_seam_for_testing({true, nullptr}); }
    void TearDown() override { set_placement_seam_for_testing({}); }

    // SAVE "name" of `listing` in a child process killed between its placeholder and its rename.
    void save_killed_over_placeholder(const std::string& listing, const std::string& name) {
        load(listing);
        // The child gets its own copy of the interpreter and of the seam, so the hook set there
        // never affects the parent. Only the files it leaves on disk are shared.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit skips destructors and exit handlers, so the child neither cleans up the
            // fixture's files nor runs the test framework's shutdown. Status 137 comes only from
            // the hook; the 0 below means that SAVE finished without reaching it.
            set_placement_seam_for_testing({true, [] { _exit(137); }});
            direct("SAVE \"" + name + "\"");
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 137) << "the save was not stopped between its steps";
        // What the kill left: the empty placeholder and the temporary holding the program.
        ASSERT_EQ(fs::file_size(programs() / (name + ".bas")), 0u);
        // Exactly one is expected, so an earlier killed save must have been completed before this
        // helper is used again in the same folder.
        ASSERT_EQ(temporaries(), 1);
    }
    // Counts only temporaries lying directly in the programs folder: a name from a subfolder
    // starts with that folder and fails the prefix test.
    int temporaries() const {
        int count = 0;
        for (const std::string& name : files_in(programs())) count += name.rfind(".vornix-partial-", 0) == 0;
        return count;
    }
    std::vector<std::string> program_in(const fs::path& file) {
        std::vector<std::string> lines;
        for (const auto& line : parse_bas_file(file.string()).lines_list) lines.push_back(u32_to_utf8(line.to_text()));
        return lines;
    }
};

TEST_F(SaveWithoutLinks, AKilledSaveLeavesNoEmptyFileAndLosesNoProgram) {
    load(GAME);
    direct("SAVE \"plain\"");
    EXPECT_EQ(output_, "File 'plain.bas' saved.\n");
    EXPECT_EQ(program_in(programs() / "plain.bas").size(), 2u);

    // The next SAVE into the folder completes the killed one.
    save_killed_over_placeholder(GAME, "game");
    // A different program is loaded so that the check on "game.bas" can tell the recovered text
    // from the one being saved now.
    load("10 PRINT \"OTHER\"\n");
    output_.clear();
    direct("SAVE \"other\"");
    EXPECT_EQ(output_, "File 'other.bas' saved.\n");
    EXPECT_EQ(program_in(programs() / "game.bas"), (std::vector<std::string>{"10 PRINT \"HELLO\"", "20 GOTO 10"}));
    EXPECT_EQ(program_in(programs() / "other.bas"), std::vector<std::string>{"10 PRINT \"OTHER\""});
    EXPECT_EQ(files_in(programs()), (std::vector<std::string>{"game.bas", "other.bas", "plain.bas"}));

    // A SAVE of the same name: the killed save's program is there, whole, and kept.
    save_killed_over_placeholder(GAME, "again");
    load("10 PRINT \"OTHER\"\n");
    output_.clear();
    // The placeholder alone would not block this SAVE. It is refused because the killed save is
    // completed first, which makes "again.bas" a real program; its two lines, against the one
    // loaded now, show which of them was kept.
    direct("SAVE \"again\"");
    EXPECT_EQ(output_, "ERROR: File '" + (programs() / "again.bas").string() + "' already exists.\n");
    EXPECT_EQ(program_in(programs() / "again.bas").size(), 2u);
    // The four are "again", "game", "other" and "plain", so no temporary remains.
    EXPECT_EQ(files_in(programs()).size(), 4u);
}

TEST_F(SaveWithoutLinks, AnEmptyFileThatNoSaveHoldsBlocksNoSave) {
    // As a killed save leaves it when its temporary is gone (removed by hand, or by an older
    // version of this program).
    for (bool links : {false, true}) {
        SCOPED_TRACE(links);
        // The seam's flag means "no links", the opposite of the loop variable. The first pass
        // therefore places the file over the placeholder, and the second uses the normal way.
        set_placement_seam_for_testing({!links, nullptr});
        const std::string name = links ? "linked" : "unlinked";
        fs::create_directories(programs());
        // Opening and closing the stream creates a file of zero bytes; the folder has to exist
        // first, because a stream does not create it.
        std::ofstream(programs() / (name + ".bas")).close();
        load(GAME);
        output_.clear();
        direct("SAVE \"" + name + "\"");
        EXPECT_EQ(output_, "File '" + name + ".bas' saved.\n");
        EXPECT_EQ(program_in(programs() / (name + ".bas")).size(), 2u);
    }
    EXPECT_EQ(files_in(programs()), (std::vector<std::string>{"linked.bas", "unlinked.bas"}));
}

TEST_F(FileStatements, LoadAndDirHandTheirRequestToTheHost) {
    std::vector<std::string> loads;
    int choosers = 0;
    interp_.load_file_callback = [&](const std::string& name) { loads.push_back(name); };
    interp_.open_file_dialog_callback = [&] { ++choosers; };
    // The blanks inside the quotes reach the host unchanged, unlike in SAVE, which trims them.
    direct("LOAD \" game \"");
    direct("LOAD ?");
    direct("LOAD \"?\"");
    direct("DIR");
    run_program("10 LOAD ?\n");
    EXPECT_EQ(loads, std::vector<std::string>{" game "});
    // The four requests are LOAD ?, LOAD "?", DIR and the LOAD ? run from a program; a quoted
    // question mark is not taken as a file name.
    EXPECT_EQ(choosers, 4);
    EXPECT_EQ(output_, "");
}

TEST_F(FileStatements, LoadAndDirReportTheirErrors) {
    // No host callback is set in this test, so a well-formed LOAD or DIR ends in "not supported".
    // The malformed ones still give their syntax error, which shows that the arguments are checked
    // before the callback is looked for. Each text starts with the error type, as it differs
    // between the cases.
    const std::pair<const char*, const char*> cases[] = {
        {"10 LOAD", "ValueError): Syntax error: LOAD requires an argument."},
        {"10 LOAD \"a\", \"b\"",
         "ValueError): Syntax error: LOAD command expects exactly one argument (e.g., LOAD \"game\" or LOAD ?)."},
        {"10 LOAD game", "ValueError): Syntax error: Filename must be in quotes (e.g., LOAD \"game\") or use LOAD ?."},
        {"10 LOAD \"\"", "ValueError): Syntax error: Missing filename."},
        {"10 LOAD \"game\"", "RuntimeError): The LOAD \"filename\" function is not supported in this mode."},
        {"10 LOAD ?", "RuntimeError): The LOAD ? function is not supported in this mode."},
        {"10 DIR", "RuntimeError): The DIR function is not supported in this mode."},
        {"10 DIR 1", "ValueError): Syntax error: DIR command expects no arguments."},
    };
    for (const auto& [program, message] : cases) {
        output_.clear();
        run_program(program);
        EXPECT_EQ(output_, std::string("ERROR on line 10 (type: ") + message + "\n") << program;
    }
}

}  // namespace
}  // namespace vornix::test
