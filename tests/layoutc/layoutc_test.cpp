// The layout compiler run as the build runs it, on small sources of the
// tests' own: what a source compiles to, and how a faulty one is named.
#ifdef QA_HAVE_LAYOUTC
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/le.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "storage/fs.h"
#include "support/build_paths.h"
#include "support/program_process.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

// Fixture that runs the compiler in its own temporary directory: compile() writes into its out
// subdirectory, and compiled() and outputs() read that subdirectory back, so a test sees only what
// its own runs produced.
class layoutc_test : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    // The name joins a random_device value with a per-process serial, so repeated or parallel
    // tests get distinct directories; remove_all then clears any leftover of the same name before
    // out is created.
    dir_ = fs::temp_directory_path() /
           ("qa_layoutc_" + std::to_string(std::random_device{}()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // Writes the lines as a source file (each ended by a newline).
  std::string source(const std::vector<std::string>& lines) {
    // Each call takes the next number, source1.lay, source2.lay and so on, and the path is
    // returned because the compiler's messages begin with it; binary mode writes each '\n'
    // unchanged.
    const std::string path = (dir_ / ("source" + std::to_string(++sources_) + ".lay")).string();
    std::ofstream f(path, std::ios::binary);
    for (const std::string& l : lines) f << l << '\n';
    return path;
  }
  // Runs layoutc -o on the source; its exit status, what it printed in `said`.
  int compile(const std::string& path, std::string& said) {
    // The compiler's printed output goes to said.txt in the test directory, and its result files
    // go to out.
    program_process p({qa_tool_layoutc, "-o", (dir_ / "out").string(), path}, (dir_ / "said.txt").string());
    // A run that does not end is recorded as a failure, but the output and exit code are still
    // read so the test can report them.
    EXPECT_TRUE(p.wait_end());
    said = p.output();
    return p.exit_code();
  }
  bytes compiled(const std::string& name) const {
    // A missing .rsc file leaves the stream failed, so the result is then an empty vector rather
    // than an error.
    std::ifstream f(dir_ / "out" / (name + ".rsc"), std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  size_t outputs() const {
    // Counts every entry in out; a faulty source must leave this at 0.
    return size_t(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()));
  }

  fs::path dir_;
  int sources_ = 0;
};

// Colour words put blue in the top five bits, green in the middle six and red in the low five, so
// the source colour #0000FF compiles to 0xF800 and #00FF00 to 0x07E0.
constexpr uint16_t clear = picture_clear_colour;
constexpr uint16_t blue = 0xF800, red = 0x001F, green = 0x07E0, white = 0xFFFF, black = 0;

// One picture of a compiled layout: its size and colour words.
struct picture {
  uint16_t width = 0, height = 0;
  std::vector<uint16_t> words;
  // Words are stored row by row, so in a 9-wide picture the point (4,2) is word 2*9+4 = 22.
  uint16_t at(int x, int y) const { return words[size_t(y) * width + x]; }
};

TEST_F(layoutc_test, ASourceCompilesToItsHeaderPicturesAndRecords) {
  const std::string path = source({
      "# A probe of every kind of statement the store file keeps.",
      "file \"Probe\"",
      "description \"probe\"",
      "picture 0 4 2 #FF0000",
      "  fill 0 0 2 2 #0000FF",
      "end",
      "picture 1 3 3 clear as dot",
      "  fill 1 1 1 1 white",
      "end",
      "picture 2 copy dot",
      "picture 3 9 9 clear",
      "  disc 4 4 3 black",
      "end",
      "button 0 10 20 30 40 page 1",
      "button 1 1 2 3 4 common 7 hidden",
      "field 0 5 6 7 8 2 centred,transparent #00FF00 black \"sample\"",
      "ghost_rect 1 2 3 4 black \"label\" 2 10 0",
  });
  std::string said;
  // The compiler's own message is printed if the run fails, so a broken source is diagnosed from
  // the log.
  ASSERT_EQ(compile(path, said), 0) << said;
  const bytes file = compiled("Probe");
  uint8_t header[fs_max_header];
  // The compiled file must start with exactly the header fs_make_header builds from the file name,
  // the description, "Layout" and "1.00"; h is that header's length.
  const int h = fs_make_header(header, "Probe", "probe", "Layout", "1.00");
  // After the header come three 32-bit offsets (12 bytes) for the picture, button and field
  // tables, counted from the end of the header.
  ASSERT_GT(file.size(), size_t(h) + 12);
  EXPECT_EQ(bytes(file.begin(), file.begin() + h), bytes(header, header + h));
  const uint8_t* d = file.data() + h;
  const size_t size = file.size() - size_t(h);

  // The picture table, then the pictures.
  const uint32_t pictures_at = le32(d), buttons_at = le32(d + 4), fields_at = le32(d + 8);
  // The field table is the last one, so checking its offset bounds all three.
  ASSERT_LT(fields_at, size);
  // The picture table opens with a 16-bit count, 4 for pictures 0 to 3, followed by one 32-bit
  // offset per picture.
  ASSERT_EQ(le16(d + pictures_at), 4);
  std::vector<picture> pics(4);
  for (int k = 0; k < 4; ++k) {
    const uint32_t at = le32(d + pictures_at + 2 + 4 * k);
    // Each picture is a 16-bit width and height followed by width*height 16-bit colour words.
    ASSERT_LT(at + 4, size);
    pics[k].width = le16(d + at);
    pics[k].height = le16(d + at + 2);
    for (int i = 0; i < pics[k].width * pics[k].height; ++i)
      pics[k].words.push_back(le16(d + at + 4 + 2 * i));
  }
  // A 4x2 picture on #FF0000 with a 2x2 #0000FF fill at its left: each row reads blue, blue, red,
  // red.
  EXPECT_EQ(pics[0].words, (std::vector<uint16_t>{blue, blue, red, red, blue, blue, red, red}));
  // On a clear backdrop only what was drawn is there.
  EXPECT_EQ(pics[1].words,
            (std::vector<uint16_t>{clear, clear, clear, clear, white, clear, clear, clear, clear}));
  EXPECT_EQ(pics[2].words, pics[1].words);  // the copy of "dot"
  // The disc centred at (4,4) with radius 3 covers (4,2), two rows above the centre, but not the
  // corners (0,0) and (8,8), which keep the clear colour.
  ASSERT_EQ(pics[3].width, 9);
  EXPECT_EQ(pics[3].at(4, 4), black);
  EXPECT_EQ(pics[3].at(4, 2), black);
  EXPECT_EQ(pics[3].at(0, 0), clear);
  EXPECT_EQ(pics[3].at(8, 8), clear);

  // The button records (the hidden one too; ghosts are the gallery's only).
  ASSERT_EQ(le16(d + buttons_at), 2);
  // A button record is 11 bytes: x, y, width and height as 16-bit numbers, a byte that is 0 for
  // "page" and 1 for "common", and a 16-bit picture number.
  const uint8_t* b = d + buttons_at + 2;
  EXPECT_EQ((std::vector<int>{le16(b), le16(b + 2), le16(b + 4), le16(b + 6), b[8], le16(b + 9)}),
            (std::vector<int>{10, 20, 30, 40, 0, 1}));
  b += 11;
  EXPECT_EQ((std::vector<int>{le16(b), le16(b + 2), le16(b + 4), le16(b + 6), b[8], le16(b + 9)}),
            (std::vector<int>{1, 2, 3, 4, 1, 7}));
  // Two 11-byte records after the 2-byte count, so the field table follows directly at buttons_at
  // + 24.
  EXPECT_EQ(buttons_at + 2 + 22, fields_at);

  // The field record.
  ASSERT_EQ(le16(d + fields_at), 1);
  // A field record is 16 bytes: four 16-bit numbers for position and size, two bytes, a 16-bit
  // flag word and two 16-bit colours; the "sample" text takes no place in it.
  const uint8_t* f = d + fields_at + 2;
  EXPECT_EQ((std::vector<int>{le16(f), le16(f + 2), le16(f + 4), le16(f + 6), f[8], f[9], le16(f + 10),
                              le16(f + 12), le16(f + 14)}),
            (std::vector<int>{5, 6, 7, 8, 2, 0, field_centred | field_transparent, green, black}));
  // One 16-byte field record ends the file: the ghost_rect line adds nothing to the store file.
  EXPECT_EQ(fields_at + 2 + 16, size);
}

// A faulty source is named by its file and line, nothing is written, and
// the exit status is 1.
TEST_F(layoutc_test, AFaultySourceIsNamedByItsLine) {
  // Each case opens with this valid line, so it fails only at the line under test.
  const std::string a = "file \"A\"";
  const struct {
    std::vector<std::string> lines;
    int line;
    std::string message;
  } cases[] = {
      {{a, "frobnicate 1"}, 2, "unknown statement frobnicate"},
      {{"file \"" + std::string(32, 'n') + "\""}, 1, "file name longer than 31 characters"},
      {{"file \"A"}, 1, "unterminated text"},
      {{"file A"}, 1, "expected a quoted text, got A"},
      {{a, "button 0 1 2"}, 2, "missing argument to button"},
      {{a, "button 0 x 2 3 4 page 1"}, 2, "not a number: x"},
      {{a, "button 78 0 0 1 1 page 0"}, 2, "button number out of range"},
      {{a, "button 0 0 0 1 1 page 0", "button 0 0 0 1 1 page 0"}, 3, "button defined twice"},
      {{a, "button 0 0 0 1 1 page 0 shiny"}, 2, "unknown button option shiny"},
      {{a, "button 0 0 0 1 1 sideways 0"}, 2, "unknown picture source sideways"},
      {{a, "field 20 0 0 1 1 0 plain white black"}, 2, "field number out of range"},
      {{a, "field 0 0 0 1 1 0 plain white black", "field 0 0 0 1 1 0 plain white black"}, 3,
       "field defined twice"},
      {{a, "field 0 0 0 1 1 0 bold white black"}, 2, "unknown field flag bold"},
      {{a, "field 0 0 0 1 1 0 plain pink black"}, 2, "not a colour: pink"},
      {{a, "ghost_button 1 2 sideways 0"}, 2, "unknown picture source sideways"},
      {{a, "ghost_field 1 2 3 4 0 plain white black"}, 2, "missing argument to ghost_field"},
      {{a, "ghost_rect 1 2 3 4 black \"x\" 2 10"}, 2, "missing argument to ghost_rect"},
      {{a, "picture 4001 1 1"}, 2, "picture number out of range"},
      {{a, "picture 0 801 1"}, 2, "picture size out of range"},
      {{a, "picture 0 copy nothing"}, 2, "no picture named nothing"},
      {{a, "picture 0 1 1", "end", "picture 0 1 1"}, 4, "picture defined twice"},
      {{a, "picture 0 2 2", "smear 0 0"}, 3, "unknown drawing command smear"},
      {{a, "picture 0 9 9", "poly 0 0 5 5 black"}, 3, "poly needs three or more points"},
      {{a, "picture 0 20 20", "face plaid 0 0 20 20 3"}, 3, "unknown style plaid"},
      {{a, "picture 0 20 20", "icon kettle 0 0 10 black"}, 3, "unknown icon kettle"},
      // The checks at the end of the source name the line after its last.
      {{a, "picture 0 2 2", "fill 0 0 1 1 black"}, 4, "picture without end"},
      {{"description \"d\""}, 2, "no file name"},
      {{a, "button 1 0 0 1 1 page 0"}, 3, "button 0 missing"},
      {{a, "field 1 0 0 1 1 0 plain white black"}, 3, "field 0 missing"},
      {{a, "picture 1 1 1", "end"}, 4, "picture 0 missing"},
      {{a, "description \"" + std::string(250, 'd') + "\"", "category \"" + std::string(10, 'c') + "\""}, 4,
       "header texts too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string path = source(c.lines);
    std::string said;
    EXPECT_EQ(compile(path, said), 1);
    EXPECT_EQ(said, path + ":" + std::to_string(c.line) + ": " + c.message + "\n");
    // Even a fault found after valid lines leaves out empty, so no partial result is ever written.
    EXPECT_EQ(outputs(), 0u);
  }
  std::string said;
  const std::string missing = (dir_ / "missing.lay").string();
  EXPECT_EQ(compile(missing, said), 1);
  EXPECT_EQ(said, missing + ":0: cannot open\n");
}

}  // namespace
#endif
