// The steps of loading and saving a 40 KB program, each on its own (load_save_speed.sh
// measures the whole process): the listing read into program lines, the .bas file read,
// the program loaded into the interpreter with its image in memory, a run prepared, the
// .bas file and the listing written, and the program taken apart again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "basic/memory_map.h"
#include "basic/program_file.h"
#include "basic/program_line.h"
#include "basic/vornix_interpreter.h"
#include "common/text.h"

namespace {

using vornix::VornixBasicLine;

// About 40 KB of listing: line 10 ends a run at once, the rest mixes the statements of
// ordinary programs (the same kinds as load_save_speed.sh writes).
std::string program_text() {
    std::string text = "10 END\n";
    // The fixed seed gives the same listing each time the program runs, so timings from two runs
    // compare equal input.
    unsigned seed = 7;
    auto next = [&seed](unsigned range) {
        // The unsigned product wraps around by definition. The result comes from the bits above
        // the lowest sixteen, because the low bits of such a generator repeat after short periods;
        // the remainder then lies in 0 to range - 1.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    // The size is tested before a line is added, so the text passes 40960 bytes by at most one
    // line. It counts UTF-8 bytes, in which an accented Czech letter takes two.
    for (int n = 20; text.size() < 40960; n += 10) {
        const std::string v(1, static_cast<char>('A' + next(26)));
        const std::string w = std::string(1, static_cast<char>('A' + next(26))) + std::to_string(next(10));
        // The + 1 keeps both numbers above zero: a is 1 to 900 and b is 1 to 50, so the division
        // by b in case 4 has no zero divisor.
        const std::string a = std::to_string(next(900) + 1);
        const std::string b = std::to_string(next(50) + 1);
        std::string s;
        switch (next(12)) {
            case 0: s = "PRINT \"Řádek " + std::to_string(n) + ": výsledek je\";" + v + ";\" a \";" + w + "*" + b; break;
            case 1: s = "FOR " + v + "=1 TO " + b + " STEP 2: " + w + "(" + v + ")=" + v + "*" + a + "+" + b + ": NEXT " + v; break;
            case 2: s = "IF " + v + ">" + a + " AND " + w + "<=" + b + " THEN PRINT \"ano\" ELSE GOSUB " + std::to_string(n + 10); break;
            case 3: s = v + "$=LEFT$(B$," + b + ")+MID$(C$,2," + b + ")+RIGHT$(D$,1)+CHR$(" + a + ")"; break;
            case 4: s = v + "=SIN(" + w + ")*3.14159+INT(" + v + "/" + b + ")-SQR(ABS(" + w + "))+" + a + "." + b; break;
            case 5: s = "DATA " + a + "," + b + ".5,\"text " + a + "\",-" + b + ",1E3"; break;
            case 6: s = "REM co dělá tato část programu: krok " + std::to_string(n) + ", hodnota " + a; break;
            case 7: s = "ON " + v + " GOTO " + std::to_string(n + 10) + "," + std::to_string(n + 20) + "," + std::to_string(n + 30); break;
            case 8: s = w + "=" + w + "+1: IF " + w + "<" + a + " THEN " + std::to_string(n); break;
            // The digits of b are appended to the address rather than added to it: b = 7 gives
            // POKE 45007 and PEEK(45017).
            case 9: s = "POKE 4500" + b + "," + v + ": " + w + "=PEEK(4501" + b + ")+LEN(" + v + "$)"; break;
            case 10: s = "INPUT \"Zadej číslo\";" + v + ": PRINT TAB(" + b + ");" + v; break;
            default: s = "GOSUB " + std::to_string(n + 100) + ": RETURN"; break;
        }
        text += std::to_string(n) + " " + s + "\n";
    }
    return text;
}

const std::u32string& listing() {
    // The first call builds and converts the text; later calls return the same object, so the
    // benchmarks share one listing.
    static const std::u32string text = vornix::utf8_to_u32(program_text());
    return text;
}

// The vector is taken by value so that its lines can be moved into the map, which keeps them in
// rising order of line number.
std::map<int64_t, VornixBasicLine> program_map(std::vector<VornixBasicLine> lines) {
    std::map<int64_t, VornixBasicLine> program;
    for (auto& line : lines) {
        // The number is dereferenced unchecked, so a line without one must not come here;
        // program_text() numbers each line it writes. It is copied out before the line is moved
        // from.
        const int64_t number = *line.line_number;
        // If a number occurs twice, the later line replaces the earlier one, where a plain insert
        // would keep the first.
        program.insert_or_assign(number, std::move(line));
    }
    return program;
}

const vornix::Bytes& bas_file() {
    // The file bytes come from the same listing, so reading the .bas file and reading the text
    // work on the same program.
    static const vornix::Bytes file = vornix::serialize_program_lines(program_map(vornix::text_to_lines(listing())));
    return file;
}

// An interpreter with a memory of its own whose image file is never written.
struct Machine {
    // Members are initialised in the order of their declaration, and this relies on it: the folder
    // path comes first, the comma expression creates that folder before the path of ram.dat is
    // passed on, and the interpreter then gets a pointer to the finished memory. The process id in
    // the name keeps benchmarks running at the same time in separate folders.
    Machine()
        : folder(std::filesystem::temp_directory_path() / ("load_save_bench_" + std::to_string(::getpid()))),
          memory((std::filesystem::create_directories(folder), (folder / "ram.dat").string())),
          interpreter([this] {
              vornix::InterpreterServices services;
              services.memory_map = &memory;
              return services;
          }()) {}
    ~Machine() {
        // With an error code remove_all reports a failed deletion here instead of throwing, which
        // would end the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Keep this order of the three members. Destruction runs backwards, so the interpreter goes
    // before the memory it points to.
    std::filesystem::path folder;
    vornix::MemoryMap memory;
    vornix::VornixInterpreter interpreter;
};

void ListingToLines(benchmark::State& state) {
    // DoNotOptimize stops the compiler from dropping a result that is not used. The returned lines
    // are temporary, so freeing them is part of the measured time.
    for (auto _ : state) benchmark::DoNotOptimize(vornix::text_to_lines(listing()));
}
BENCHMARK(ListingToLines)->Unit(benchmark::kMillisecond);

void BasFileToLines(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vornix::parse_bas_bytes(bas_file()));
}
BENCHMARK(BasFileToLines)->Unit(benchmark::kMillisecond);

// load_program: the program lines, its DATA and the image in memory.
void LoadIntoInterpreter(benchmark::State& state) {
    // One machine serves the whole loop, which keeps creating its folder and memory out of the
    // measurement.
    Machine machine;
    const auto lines = vornix::text_to_lines(listing());
    for (auto _ : state) {
        // load_program is given the vector to consume, so each pass needs a fresh copy; the clock
        // stands still while it is made.
        state.PauseTiming();
        auto copy = lines;
        state.ResumeTiming();
        // The reset runs after timing has resumed and so counts as part of a load.
        machine.interpreter.reset();
        machine.interpreter.load_program(std::move(copy));
    }
}
BENCHMARK(LoadIntoInterpreter)->Unit(benchmark::kMillisecond);

void WriteBasFromImage(benchmark::State& state) {
    Machine machine;
    // Loading happens once before the loop, leaving only the serialising to be timed.
    machine.interpreter.load_program(vornix::text_to_lines(listing()));
    for (auto _ : state) benchmark::DoNotOptimize(machine.interpreter.serialize_program());
}
BENCHMARK(WriteBasFromImage)->Unit(benchmark::kMillisecond);

void WriteListing(benchmark::State& state) {
    const auto program = program_map(vornix::text_to_lines(listing()));
    for (auto _ : state) {
        std::string text;
        // Each line is converted to UTF-8 by itself and appended, so the time includes the growth
        // of the string.
        for (const auto& [number, line] : program) text += vornix::u32_to_utf8(line.to_text()) + "\n";
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(WriteListing)->Unit(benchmark::kMillisecond);

void TakeApart(benchmark::State& state) {
    const auto lines = vornix::text_to_lines(listing());
    for (auto _ : state) {
        state.PauseTiming();
        // clear() leaves nothing for the next pass, so the map is rebuilt from a copy of the lines
        // with the clock stopped. Only the destruction of its entries is timed.
        auto copy = program_map(lines);
        state.ResumeTiming();
        copy.clear();
    }
}
BENCHMARK(TakeApart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
