/*
 * Exercises MemoryMap from two sides: the conversion between address/value pairs and image bytes,
 * and the object that loads, changes and saves an image file. The conversion tests compare
 * serialize_image and parse_image with hand-written bytes and with images assembled from frames,
 * and expect std::runtime_error for a bad image. The file tests run in a fixture with its own
 * temporary folder, where load and save failures arrive as notice texts instead of exceptions. One
 * table of malformed images serves both sides. Entries are compared in order, because the map
 * keeps each address at the place of its first write.
 */
#include "basic/memory_map.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "basic/errors.h"
#include "common/atomic_file.h"
#include "common/i18n.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<int64_t, int64_t>>;

const Bytes EMPTY_IMAGE = {0x80, 0x04, 0x7D, 0x94, 0x2E};
// The eight bytes after 0x95 hold the payload length, lowest byte first: 9, counted from 0x7D to
// 0x2E. Address 1000 is 0x03E8 and takes the two-byte form 0x4D 0xE8 0x03, while 7 fits the
// one-byte form 0x4B. A lone entry is stored with 0x73.
const Bytes SINGLE_IMAGE = {0x80, 0x04, 0x95, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x7D, 0x94, 0x4D, 0xE8, 0x03, 0x4B, 0x07, 0x73, 0x2E};
// Two entries go between the batch marks 0x28 and 0x75 instead of ending in 0x73. The payload is
// 14 bytes (0x0E), and 300 is written as 0x2C 0x01 because 1 * 256 + 44 = 300.
const Bytes PAIR_IMAGE = {0x80, 0x04, 0x95, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x7D, 0x94, 0x28, 0x4B, 0x01, 0x4B, 0x02,
                          0x4D, 0x2C, 0x01, 0x4B, 0xFF, 0x75, 0x2E};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A frame header with its payload.
Bytes frame(const Bytes& payload) {
    Bytes out = {0x95};
    uint64_t n = payload.size();
    // The length is written lowest byte first and leaves out the nine header bytes: a 3-byte
    // payload gives 0x03 and seven zeros.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(n >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Constants in one source file are initialized in the order they are defined, so this must stay
// above MALFORMED, whose entries copy it at program start.
const Bytes HEADER = {0x80, 0x04};

// Cells 0..count-1, each holding its address modulo 251 (so values vary).
Entries ascending_cells(int64_t count) {
    Entries e;
    // Values stay at 250 or below, so each one takes two bytes in an image; the size sums in the
    // tests rely on this. Cell 300 holds 49.
    for (int64_t a = 0; a < count; ++a) e.emplace_back(a, a % 251);
    return e;
}

// Gives each test a fresh folder and a path in it where no file exists yet. GoogleTest builds a
// new fixture object per test, so notices_ starts empty.
class MemoryMapFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template must be a writable string
        // and dir_ is taken from it after the call.
        std::string tmpl = (fs::temp_directory_path() / "vornix-memory-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / "ram.dat").string();
    }
    void TearDown() override {
        std::error_code ec;
        // A test that stops early can leave the folder read-only, which would block deleting its
        // contents, so the rights are restored first. The error_code overloads report failures
        // without throwing.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
        // A translator installed by one test would otherwise still be in force for the next.
        set_translator(nullptr);
    }

    void write(const Bytes& bytes) {
        // Truncation matters because tests put shorter images over longer ones. The stream closes
        // on return, so the bytes are in the file before a MemoryMap reads it.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    Bytes file_bytes() const {
        std::string s = read_file(path_);
        return Bytes(s.begin(), s.end());
    }
    MemoryMap::NoticeCallback recorder() {
        // The callback holds a pointer to the fixture, so a MemoryMap using it must not outlive
        // the test; the tests keep theirs as locals.
        return [this](const std::string& text) { notices_.push_back(text); };
    }

    fs::path dir_;
    std::string path_;
    std::vector<std::string> notices_;
};

// Each case is checked both ways: the writer must give exactly these bytes, and the reader must
// return the entries in the same order.
TEST(MemoryImageFormat, WorkedExamples) {
    const struct {
        Entries entries;
        Bytes bytes;
    } cases[] = {
        {{}, EMPTY_IMAGE},
        {{{1000, 7}}, SINGLE_IMAGE},
        {{{1, 2}, {300, 255}}, PAIR_IMAGE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MemoryMap::serialize_image(c.entries), c.bytes) << c.entries.size();
        EXPECT_EQ(MemoryMap::parse_image(c.bytes), c.entries) << c.entries.size();
    }
}

// A batch holds up to 1000 entries, and filling the last one exactly still opens another, which
// closes at once. An address up to 255 costs 4 bytes with its value and a larger one 5, so the sum
// comes to 4762 bytes.
TEST(MemoryImageFormat, ThousandCellsEndWithAnEmptyBatch) {
    const Bytes image = MemoryMap::serialize_image(ascending_cells(1000));
    // 256 one-byte and 744 two-byte addresses, one frame, a full batch and an empty one.
    ASSERT_EQ(image.size(), 2u + 9 + 2 + (1 + 256 * 4 + 744 * 5 + 1) + 2 + 1);
    // These six bytes are the value of address 999 (999 - 3 * 251 = 246), the end of the full
    // batch, the empty batch and the stop.
    const Bytes tail(image.end() - 6, image.end());
    EXPECT_EQ(tail, (Bytes{0x4B, 999 % 251, 0x75, 0x28, 0x75, 0x2E}));
    EXPECT_EQ(MemoryMap::parse_image(image), ascending_cells(1000));
}

TEST(MemoryImageFormat, ThousandAndOneCellsEndWithABatchOfOne) {
    const Bytes image = MemoryMap::serialize_image(ascending_cells(1001));
    // The first tail byte closes the full batch, and the last value is 1000 - 3 * 251 = 247. The
    // single-entry store 0x73 appears when the whole map has one entry, as in SINGLE_IMAGE.
    const Bytes tail(image.end() - 9, image.end());
    // The 1001st entry (address 1000) goes in a batch of its own, not a single-entry store.
    EXPECT_EQ(tail, (Bytes{0x75, 0x28, 0x4D, 0xE8, 0x03, 0x4B, 1000 % 251, 0x75, 0x2E}));
    EXPECT_EQ(MemoryMap::parse_image(image), ascending_cells(1001));
}

TEST(MemoryImageFormat, FullSavedRangeIsFramedAt64KiB) {
    const Entries cells = ascending_cells(44801);
    // The body is 2 opening bytes, 90 marks for 45 batches, 256 * 4 and 44545 * 5 bytes of
    // entries, 223842 in all. The two-byte header and four 9-byte frame headers bring it to
    // 223880.
    const Bytes image = MemoryMap::serialize_image(cells);
    ASSERT_EQ(image.size(), 223880u);

    // The body written without framing, built independently of the writer.
    Bytes body = {0x7D, 0x94};
    // Batches open at index 0, 1000, 2000 and so on, and close after index 999, 1999 and so on.
    // The last one has 801 entries and closes because the list ends.
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i % 1000 == 0) body.push_back(0x28);
        for (int64_t v : {cells[i].first, cells[i].second}) {
            if (v < 256) {
                body.insert(body.end(), {0x4B, static_cast<unsigned char>(v)});
            } else {
                body.insert(body.end(), {0x4D, static_cast<unsigned char>(v & 0xFF),
                                         static_cast<unsigned char>(v >> 8)});
            }
        }
        if (i % 1000 == 999 || i + 1 == cells.size()) body.push_back(0x75);
    }
    body.push_back(0x2E);

    // Three full 64 KiB payloads leave 223842 - 3 * 65536 = 27234 bytes for the last frame.
    const uint64_t payloads[] = {65536, 65536, 65536, 27234};
    // The last key of each of the first three frames; the next frame starts with its value.
    const unsigned char last_keys[][3] = {
        {0x4D, 0x60, 0x33}, {0x4D, 0x8E, 0x66}, {0x4D, 0xBC, 0x99}};
    size_t pos = 2, body_pos = 0;
    for (int f = 0; f < 4; ++f) {
        // The marker and the length are asserted, not just expected, because the copy below uses
        // them as offsets; a wrong length could read outside the image.
        ASSERT_EQ(image[pos], 0x95) << "frame " << f;
        uint64_t length = 0;
        // Goes from the highest byte down, so each shift makes room for the next lower one.
        for (int i = 7; i >= 0; --i) length = (length << 8) | image[pos + 1 + i];
        ASSERT_EQ(length, payloads[f]) << "frame " << f;
        const Bytes payload(image.begin() + pos + 9, image.begin() + pos + 9 + length);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), body.begin() + body_pos))
            << "frame " << f;
        pos += 9 + length;
        body_pos += length;
        if (f < 3) {
            // The first key is 0x3360 = 13152. Before it come 2 opening bytes, 27 batch marks and
            // 256 * 4 + 12896 * 5 = 65504 bytes of entries; its own 3 bytes bring the payload to
            // exactly 65536.
            EXPECT_TRUE(std::equal(last_keys[f], last_keys[f] + 3, payload.end() - 3))
                << "frame " << f;
            // pos has already moved to the next frame, so adding 9 skips that frame's header.
            EXPECT_EQ(image[pos + 9], 0x4B) << "frame " << f + 1 << " starts with a value";
        }
    }
    EXPECT_EQ(pos, image.size());
    EXPECT_EQ(body_pos, body.size());
    EXPECT_EQ(MemoryMap::parse_image(image), cells);
}

TEST(MemoryImageFormat, ReadsTheVariationsOfTheFormat) {
    // The reader must accept more than the writer produces. A frame may end between a key and its
    // value, and frames are optional. Four-byte integers are also lowest byte first, so 0xFF 0xFF
    // 0x00 0x00 is 65535. Writing 5=1, 6=2, 5=3 yields {5, 3}, {6, 2}: the later value lands in
    // the earlier place.
    const struct {
        const char* name;
        Bytes bytes;
        Entries entries;
    } cases[] = {
        {"no frame header",
         {0x80, 0x04, 0x7D, 0x94, 0x28, 0x4B, 0x01, 0x4B, 0x02, 0x4D, 0x2C, 0x01, 0x4B, 0xFF, 0x75,
          0x2E},
         {{1, 2}, {300, 255}}},
        {"frames split between key and value and after batch start",
         concat({HEADER, frame({0x7D, 0x94, 0x28}), frame({0x4B, 0x01}),
                 frame({0x4B, 0x02, 0x4D, 0x2C, 0x01}), frame({0x4B, 0xFF, 0x75}), frame({0x2E})}),
         {{1, 2}, {300, 255}}},
        {"framed and unframed parts mixed, empty frame",
         concat({HEADER,
                 {0x7D, 0x94},
                 frame({}),
                 frame({0x28, 0x4B, 0x01}),
                 {0x4B, 0x02, 0x75, 0x2E}}),
         {{1, 2}}},
        {"single-entry stores",
         {0x80, 0x04, 0x7D, 0x94, 0x4D, 0x2C, 0x01, 0x4B, 0xFF, 0x73, 0x4B, 0x05, 0x4B, 0x06, 0x73,
          0x2E},
         {{300, 255}, {5, 6}}},
        {"four-byte integers",
         {0x80, 0x04, 0x7D, 0x94, 0x4A, 0xFF, 0xFF, 0x00, 0x00, 0x4A, 0xFF, 0x00, 0x00, 0x00, 0x73,
          0x2E},
         {{65535, 255}}},
        {"entries out of order",
         {0x80, 0x04, 0x7D, 0x94, 0x28, 0x4D, 0x2C, 0x01, 0x4B, 0xFF, 0x4B, 0x01, 0x4B, 0x02, 0x75,
          0x2E},
         {{300, 255}, {1, 2}}},
        {"repeated address keeps its place, takes the later value",
         {0x80, 0x04, 0x7D, 0x94, 0x28, 0x4B, 0x05, 0x4B, 0x01, 0x4B, 0x06, 0x4B, 0x02, 0x4B, 0x05,
          0x4B, 0x03, 0x75, 0x2E},
         {{5, 3}, {6, 2}}},
        {"empty batches",
         {0x80, 0x04, 0x7D, 0x94, 0x28, 0x75, 0x28, 0x4B, 0x01, 0x4B, 0x02, 0x75, 0x28, 0x75, 0x2E},
         {{1, 2}}},
        {"bytes after the stop are ignored", {0x80, 0x04, 0x7D, 0x94, 0x2E, 0xFF, 0x95, 0x00}, {}},
    };
    for (const auto& c : cases) {
        // Catching here names the failing case and lets the remaining ones run.
        try {
            EXPECT_EQ(MemoryMap::parse_image(c.bytes), c.entries) << c.name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

TEST(MemoryImageFormat, OutOfOrderEntriesGiveTheSameCells) {
    Entries shuffled = ascending_cells(3000);
    // The resulting order may differ between standard libraries, which does no harm because the
    // result is compared with the shuffled list itself.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    Entries read = MemoryMap::parse_image(MemoryMap::serialize_image(shuffled));
    EXPECT_EQ(read, shuffled);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, ascending_cells(3000));
}

// Cases for both the parser test and the file test. An integer may not be split by a frame end,
// although a key and its value may. A length near 2^64 wraps around when added to a position, so a
// bounds check has to compare it with the bytes that remain. Four 0xFF bytes read as -1, not as a
// large positive number. Integers that decode well are still refused outside 0-65535 for addresses
// and 0-255 for values.
const struct MalformedCase {
    const char* name;
    Bytes bytes;
} MALFORMED[] = {
    {"empty file", {}},
    {"protocol byte only", {0x80}},
    {"not an image", {0x50, 0x4B, 0x03, 0x04}},
    {"wrong version", {0x80, 0x03, 0x7D, 0x94, 0x2E}},
    {"no stop", {0x80, 0x04, 0x7D, 0x94}},
    {"unknown opcode", {0x80, 0x04, 0x7D, 0x94, 0x8C, 0x2E}},
    {"unknown opcode instead of a value", {0x80, 0x04, 0x7D, 0x94, 0x4B, 0x01, 0x58, 0x73, 0x2E}},
    {"no map first", {0x80, 0x04, 0x94, 0x2E}},
    {"key that is not an integer", {0x80, 0x04, 0x7D, 0x94, 0x28, 0x7D, 0x4B, 0x01, 0x75, 0x2E}},
    {"batch never stored", {0x80, 0x04, 0x7D, 0x94, 0x28, 0x4B, 0x01, 0x4B, 0x01, 0x2E}},
    {"single entry without its store", {0x80, 0x04, 0x7D, 0x94, 0x4B, 0x01, 0x4B, 0x01, 0x2E}},
    {"frame longer than the file",
     concat({HEADER, {0x95, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x7D, 0x94, 0x2E}})},
    {"frame length near 2^64",
     concat({HEADER, {0x95, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7D, 0x94, 0x2E}})},
    {"frame header cut short", {0x80, 0x04, 0x95, 0x03, 0x00}},
    {"integer crossing a frame end",
     concat({HEADER, frame({0x7D, 0x94, 0x4D, 0x2C}), {0x01, 0x4B, 0x01, 0x73, 0x2E}})},
    {"frame inside a frame", concat({HEADER, frame(concat({{0x7D, 0x94}, frame({0x2E})}))})},
    {"address 65536",
     {0x80, 0x04, 0x7D, 0x94, 0x4A, 0x00, 0x00, 0x01, 0x00, 0x4B, 0x01, 0x73, 0x2E}},
    {"address -1", {0x80, 0x04, 0x7D, 0x94, 0x4A, 0xFF, 0xFF, 0xFF, 0xFF, 0x4B, 0x01, 0x73, 0x2E}},
    {"value 256", {0x80, 0x04, 0x7D, 0x94, 0x4B, 0x01, 0x4D, 0x00, 0x01, 0x73, 0x2E}},
    {"value -1", {0x80, 0x04, 0x7D, 0x94, 0x4B, 0x01, 0x4A, 0xFF, 0xFF, 0xFF, 0xFF, 0x73, 0x2E}},
};

TEST(MemoryImageFormat, RefusesMalformedImages) {
    for (const auto& c : MALFORMED) {
        EXPECT_THROW(MemoryMap::parse_image(c.bytes), std::runtime_error) << c.name;
    }
}

TEST(MemoryImageFormat, EveryTruncationIsRefused) {
    for (const Bytes& image :
         {PAIR_IMAGE, SINGLE_IMAGE, MemoryMap::serialize_image(ascending_cells(20000))}) {
        // Cutting at every point is slow for the large image; a stride still crosses every
        // kind of boundary (frame header, key, value, batch marks) many times.
        const size_t step = image.size() > 1000 ? 97 : 1;
        // Starts with the empty input and stops short of the whole image, which is valid. For the
        // small images the longest cut lacks just the stop byte, and that must be refused too.
        for (size_t n = 0; n < image.size(); n += step) {
            EXPECT_THROW(MemoryMap::parse_image(Bytes(image.begin(), image.begin() + n)),
                         std::runtime_error)
                << "cut at " << n << " of " << image.size();
        }
    }
}

// Random damage to valid images must give either cells in range or a refusal, never a
// crash or a read past the input (run under the sanitizers to see the latter).
TEST(MemoryImageFormat, SurvivesDamagedImages) {
    // The fixed seed makes mt19937 repeat the same numbers, so a failing round can be reproduced.
    std::mt19937 rng(12345);
    const Bytes seeds[] = {EMPTY_IMAGE, PAIR_IMAGE, SINGLE_IMAGE,
                           MemoryMap::serialize_image(ascending_cells(1001))};
    for (int round = 0; round < 20000; ++round) {
        Bytes b = seeds[round % 4];
        const int damage = 1 + static_cast<int>(rng() % 4);
        // The empty check protects the modulo below from a zero divisor. The shortest seed has 5
        // bytes and loses at most 4, so the present seeds do not reach it.
        for (int d = 0; d < damage && !b.empty(); ++d) {
            size_t at = rng() % b.size();
            // Overwrites, deletes or inserts one byte. The last two shift what follows, so frame
            // lengths and integer boundaries no longer line up.
            switch (rng() % 3) {
                case 0:
                    b[at] = static_cast<unsigned char>(rng());
                    break;
                case 1:
                    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                default:
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<unsigned char>(rng()));
            }
        }
        // Other exception types fail the test: std::out_of_range, for instance, is a logic_error
        // and is not caught below.
        try {
            for (const auto& [address, value] : MemoryMap::parse_image(b)) {
                ASSERT_TRUE(address >= 0 && address <= 65535 && value >= 0 && value <= 255);
            }
        } catch (const std::runtime_error&) {
        }
    }
}

TEST_F(MemoryMapFiles, MalformedFileGivesTheNoticeAndEmptyMemory) {
    for (const auto& c : MALFORMED) {
        // A good image is loaded first, so the empty map afterwards shows that a failed load()
        // drops the old cells.
        write(PAIR_IMAGE);
        notices_.clear();
        MemoryMap memory(path_, recorder());
        ASSERT_EQ(memory.peek(300), 255) << c.name;
        write(c.bytes);
        memory.load();
        EXPECT_TRUE(memory.entries().empty()) << c.name;
        EXPECT_EQ(memory.peek(1), 0) << c.name;
        ASSERT_EQ(notices_.size(), 1u) << c.name;
        // rfind with start position 0 tests for a prefix. The size check after it requires some
        // reason text behind that prefix.
        EXPECT_EQ(notices_[0].rfind("Memory loading error: ", 0), 0u) << notices_[0];
        EXPECT_GT(notices_[0].size(), std::string("Memory loading error: ").size()) << c.name;
    }
}

TEST_F(MemoryMapFiles, ConstructionLoadsTheImageOrStartsEmpty) {
    MemoryMap fresh(path_, recorder());
    EXPECT_TRUE(notices_.empty()) << "a missing file is not an error";
    EXPECT_EQ(fresh.peek(0), 0);
    EXPECT_EQ(fresh.peek(65535), 0);

    write(PAIR_IMAGE);
    MemoryMap loaded(path_, recorder());
    EXPECT_EQ(loaded.entries(), (Entries{{1, 2}, {300, 255}}));
    EXPECT_TRUE(notices_.empty());

    // A file of zero bytes counts as a damaged image, unlike a missing file, which is a normal
    // fresh start.
    write({});
    MemoryMap from_empty(path_, recorder());
    EXPECT_TRUE(from_empty.entries().empty());
    EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(MemoryMapFiles, NoticesAreTranslatedBeforeFilling) {
    // The ids matched here still contain %s, so the lookup has to happen before the reason is
    // filled in; a completed message would match neither.
    set_translator([](const std::string& id) {
        if (id == "Memory loading error: %s") return std::string("Chyba čtení paměti: %s");
        if (id == "Memory saving error: %s") return std::string("Chyba uložení paměti: %s");
        return id;
    });
    write({0x80, 0x03});
    MemoryMap memory(path_, recorder());
    memory.poke(1, 1);
    // Loading from a missing folder gives no notice, so this object adds just the one from save(),
    // which makes two in total.
    MemoryMap elsewhere((dir_ / "missing-folder" / "ram.dat").string(), recorder());
    elsewhere.save();
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_EQ(notices_[0].rfind("Chyba čtení paměti: ", 0), 0u) << notices_[0];
    EXPECT_EQ(notices_[1].rfind("Chyba uložení paměti: ", 0), 0u) << notices_[1];
}

// An image that cannot be read is kept beside under its own name before the session's
// memory is saved over its place; an older kept copy gives way to the newer one.
TEST_F(MemoryMapFiles, UnreadableImageIsKeptAsDamagedBeforeTheNextSave) {
    const std::string damaged = path_ + MemoryMap::DAMAGED_SUFFIX;
    const Bytes cases[] = {
        {},                       // empty
        {0x80, 0x03},             // another format version
        {0x80, 0x04, 0x7D, 0x4B}, // cut short
        {'h', 'e', 'l', 'l', 'o'},
    };
    {
        std::ofstream(damaged) << "an older copy";
    }
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        notices_.clear();
        write(bytes);
        MemoryMap memory(path_, recorder());
        ASSERT_EQ(notices_.size(), 1u);
        EXPECT_EQ(notices_[0].rfind("Memory loading error: ", 0), 0u) << notices_[0];
        // The bad image has to leave its place during loading, before any save takes place.
        EXPECT_FALSE(fs::exists(path_));
        std::string kept = read_file(damaged);
        EXPECT_EQ(Bytes(kept.begin(), kept.end()), bytes);

        memory.poke(1, 2);
        // Saving creates a new image at path_ and must leave the kept copy as it was; nullopt
        // means success.
        EXPECT_EQ(memory.save(), std::nullopt);
        kept = read_file(damaged);
        EXPECT_EQ(Bytes(kept.begin(), kept.end()), bytes);
        EXPECT_EQ(MemoryMap(path_, recorder()).entries(), (Entries{{1, 2}}));
    }
    // A readable image and a missing one leave any kept copy alone.
    notices_.clear();
    fs::remove(path_);
    MemoryMap fresh(path_, recorder());
    EXPECT_TRUE(notices_.empty());
    EXPECT_TRUE(fs::exists(damaged));
}

TEST_F(MemoryMapFiles, AFailedSaveReturnsItsNotice) {
    MemoryMap memory(path_, recorder());
    memory.poke(1, 1);
    // A folder where the image goes: the temporary file cannot be renamed over it.
    fs::create_directories(fs::path(path_) / "inside");
    const std::optional<std::string> failure = memory.save();
    ASSERT_TRUE(failure);
    // The text is the prefix, the path and the system's reason for the failed rename. The callback
    // receives the same string that save() returns.
    EXPECT_EQ(*failure, "Memory saving error: " + path_ + ": Is a directory");
    EXPECT_EQ(notices_, std::vector<std::string>{*failure});
}

TEST_F(MemoryMapFiles, DefaultFileIsRamDatInTheConfigFolder) {
    const char* old = std::getenv("VORNIX_CONFIG_DIR");
    // Copied because a later setenv may invalidate the pointer from getenv; after this, old serves
    // just as a null check.
    const std::string saved = old ? old : "";
    const fs::path config = dir_ / "config";
    setenv("VORNIX_CONFIG_DIR", config.c_str(), 1);
    // The file name is settled during construction, so the variable can be restored before the
    // checks, and a failing check cannot leave it changed.
    MemoryMap memory;
    if (old)
        setenv("VORNIX_CONFIG_DIR", saved.c_str(), 1);
    else
        unsetenv("VORNIX_CONFIG_DIR");
    EXPECT_EQ(fs::path(memory.filename()), config / "ram.dat");
    EXPECT_TRUE(fs::is_directory(config));
}

TEST_F(MemoryMapFiles, SaveWritesTheMapOrderAndOnlyTheSavedRange) {
    MemoryMap memory(path_, recorder());
    memory.poke(1, 9);
    // Addresses above 44800 can be used in memory but are left out of the image, so of these pokes
    // just 1 and 300 reach the file.
    memory.poke(44801, 6);
    memory.poke(300, 255);
    memory.poke(65535, 1);
    memory.poke(1, 2);  // rewriting keeps the address's first place
    memory.save();
    EXPECT_EQ(file_bytes(), PAIR_IMAGE);

    // 44800 is the last address that is saved. Cells 44801 and 65535 are still set in this object,
    // yet read as 0 in the one loaded from its file.
    memory.poke(44800, 5);
    memory.save();
    MemoryMap again(path_, recorder());
    EXPECT_EQ(again.peek(44800), 5);
    EXPECT_EQ(again.peek(44801), 0);
    EXPECT_EQ(again.peek(65535), 0);
    EXPECT_EQ(again.entries(), (Entries{{1, 2}, {300, 255}, {44800, 5}}));

    again.clear();
    again.save();
    EXPECT_EQ(file_bytes(), EMPTY_IMAGE);
    EXPECT_TRUE(notices_.empty());
}

TEST_F(MemoryMapFiles, FullMemoryRoundTrip) {
    MemoryMap memory(path_, recorder());
    // Fills all 65536 cells, of which the image must hold the first 44801.
    for (int64_t a = 0; a <= 65535; ++a) memory.poke(a, a % 251);
    memory.save();
    EXPECT_EQ(file_bytes(), MemoryMap::serialize_image(ascending_cells(44801)));
    MemoryMap again(path_, recorder());
    EXPECT_EQ(again.entries(), ascending_cells(44801));
    EXPECT_TRUE(notices_.empty());
}

// A write that fails part-way (here: the file size limit, which holds even for root) must
// leave the previous image intact and no temporary file behind.
TEST_F(MemoryMapFiles, FailedSaveKeepsThePreviousImage) {
    write(PAIR_IMAGE);
    MemoryMap memory(path_, recorder());
    // Makes the image over 200,000 bytes long, far past the 1000-byte limit set below.
    for (int64_t a = 0; a <= 44800; ++a) memory.poke(a, 1);

    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error that save() can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // Lowers the soft limit alone; with the hard limit unchanged, the process may raise it again
    // without special rights.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    memory.save();
    // Restored before the checks because the limit applies to any file the process writes,
    // including a test report.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(file_bytes(), PAIR_IMAGE);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].rfind("Memory saving error: ", 0), 0u) << notices_[0];
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
    // The one file left is ram.dat itself, so no temporary file remains.
    EXPECT_EQ(files, 1u);
}

TEST_F(MemoryMapFiles, SaveIntoAnUnwritableFolderKeepsThePreviousImage) {
    if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
    write(PAIR_IMAGE);
    MemoryMap memory(path_, recorder());
    memory.poke(7, 7);
    // Without the write right no new file can be created in the folder, while ram.dat stays
    // readable.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    memory.save();
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(file_bytes(), PAIR_IMAGE);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].rfind("Memory saving error: ", 0), 0u) << notices_[0];
}

TEST_F(MemoryMapFiles, SaveIntoAMissingFolderGivesTheNotice) {
    MemoryMap memory((dir_ / "no" / "such" / "ram.dat").string(), recorder());
    memory.poke(1, 1);
    // save() does not create the missing folders; it gives a notice and does not throw.
    EXPECT_NO_THROW(memory.save());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].rfind("Memory saving error: ", 0), 0u) << notices_[0];
}

TEST_F(MemoryMapFiles, PokeAndPeekRanges) {
    const std::string bad_address = "The address must be an integer in the range 0-65535.";
    const std::string bad_value = "The value must be an integer in the range 0-255";
    // The address is checked before the value, so -1 with 256 reports the address. The 64-bit
    // extremes guard against narrowing before the check: INT64_MIN cut to 32 bits is 0, which
    // would pass as a valid address.
    const struct {
        int64_t address, value;
        const std::string* message;  // nullptr: accepted
    } cases[] = {
        {0, 0, nullptr},
        {65535, 255, nullptr},
        {44800, 128, nullptr},
        {65536, 1, &bad_address},
        {-1, 1, &bad_address},
        {1, 256, &bad_value},
        {1, -1, &bad_value},
        {-1, 256, &bad_address},
        {INT64_MAX, 0, &bad_address},
        {INT64_MIN, 0, &bad_address},
    };
    MemoryMap memory(path_, recorder());
    for (const auto& c : cases) {
        memory.clear();
        if (!c.message) {
            memory.poke(c.address, c.value);
            EXPECT_EQ(memory.peek(c.address), c.value);
            continue;
        }
        try {
            memory.poke(c.address, c.value);
            ADD_FAILURE() << "poke(" << c.address << ", " << c.value << ") was accepted";
        } catch (const BasicError& e) {
            EXPECT_EQ(e.message(), *c.message) << c.address << ", " << c.value;
            EXPECT_STREQ(e.kind(), "ValueError");
        }
        // Both checks must come before the store, since a refused poke may not leave a cell
        // behind.
        EXPECT_TRUE(memory.entries().empty()) << "a refused poke stores nothing";
    }
    for (int64_t address : {65536LL, -1LL}) {
        try {
            memory.peek(address);
            ADD_FAILURE() << "peek(" << address << ") was accepted";
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), bad_address);
        }
    }
}

TEST_F(MemoryMapFiles, PokedBytesJoinTheWrittenCellsAsSinglePokesWould) {
    // Bytes stored at once over cells partly written before: the contents and the order of
    // first writes are those of the same bytes poked one by one, into an empty memory, over
    // a written range, across its edges, and up to the last cell.
    const struct {
        std::vector<int64_t> earlier;  // cells poked (with 7) before the bytes
        int64_t address;
        size_t count;
    } cases[] = {
        {{}, 100, 5},
        {{}, 65531, 5},
        {{102}, 100, 5},
        {{104, 100}, 100, 5},
        {{99, 105}, 100, 5},
        {{101, 102, 103}, 100, 3},
        {{50}, 100, 1},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes;
        // Values from 200 up cannot be confused with the earlier 7. With 104 and 100 poked first
        // and five bytes at 100, the order is 104, 100, 101, 102, 103 with values 204, 200, 201,
        // 202, 203.
        for (size_t i = 0; i < c.count; ++i) bytes.push_back(static_cast<unsigned char>(200 + i));
        MemoryMap bulk(path_, recorder()), single(path_, recorder());
        for (MemoryMap* memory : {&bulk, &single}) {
            memory->clear();
            for (int64_t address : c.earlier) memory->poke(address, 7);
        }
        bulk.poke_bytes(c.address, bytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            single.poke(c.address + static_cast<int64_t>(i), bytes[i]);
        EXPECT_EQ(bulk.entries(), single.entries()) << "bytes at " << c.address;
        EXPECT_EQ(bulk.cells(), single.cells()) << "bytes at " << c.address;
    }
}

TEST_F(MemoryMapFiles, ConcurrentPeekPokeAndSave) {
    MemoryMap memory(path_, recorder());
    // The threads report through this flag, which is checked after both have joined.
    std::atomic<bool> bad{false};
    std::thread writer([&] {
        for (int round = 0; round < 20; ++round)
            for (int64_t a = 0; a < 4096; ++a) memory.poke(a * 16, (a + round) % 256);
    });
    std::thread reader([&] {
        for (int round = 0; round < 20; ++round) {
            for (int64_t a = 0; a < 65536; a += 7) {
                int64_t v = memory.peek(a);
                // The writer touches multiples of 16 alone, so any other address must read 0
                // however the threads interleave.
                if (v < 0 || v > 255 || (a % 16 != 0 && v != 0)) bad = true;
            }
            if (memory.entries().size() > 4096) bad = true;
        }
        // May run while the writer is still poking. A failed save would append to notices_ from
        // this thread, so the list is read after the join.
        memory.save();
    });
    writer.join();
    reader.join();
    EXPECT_FALSE(bad);
    EXPECT_TRUE(notices_.empty());
    EXPECT_EQ(memory.entries().size(), 4096u);
    // Round 19 writes last, so cell a * 16 ends as (a + 19) % 256; for a = 240 that is 3.
    for (int64_t a = 0; a < 4096; ++a) ASSERT_EQ(memory.peek(a * 16), (a + 19) % 256);
}

}  // namespace
}  // namespace vornix
