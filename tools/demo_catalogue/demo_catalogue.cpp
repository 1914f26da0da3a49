// demo_catalogue: writes the demo content of the content server into a
// folder, laid out as content_server reads it (see tools/content_server/
// README.md). Everything is drawn and synthesised here, so the catalogue is
// the same on every build:
//   Pictures/<category>/<picture>.rsc        240 x 90 pictures
//   Sounds/<category>/<sound>.rsc            sounds of one or three parts
//   Light Effects/<effect>.rsc               light effects
//   Projects/<project>.rsc                   accessory projects
//   Product Programs/<product>/<revision>/   the files of one update block
//   Internet Connection Test.rsc
//
// usage: demo_catalogue OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Name of a file that main() writes into the output folder; on a later run, finding it is what
// allows main() to empty a folder that is not empty.
constexpr const char* marker_name = ".demo_catalogue";
constexpr double pi = 3.14159265358979323846;

using bytes = std::vector<uint8_t>;

// Little-endian, low byte first: put16(b, 0x1234) appends 0x34 then 0x12.
void put16(bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Two little-endian halves, low half first, so 0x11223344 appends 44 33 22 11.
void put32(bytes& b, uint32_t v) {
  put16(b, uint16_t(v));
  put16(b, uint16_t(v >> 16));
}
// Always appends exactly `field` bytes. The text is cut to field-1 characters so at least one zero
// ends it, and the rest is zero padding: "Lower" in 13 bytes gives 5 letters and 8 zeros, and a
// 20-character name keeps 12 letters and one zero.
void put_text(bytes& b, const std::string& t, size_t field) {
  for (size_t i = 0; i < field; ++i) b.push_back(i < t.size() && i + 1 < field ? uint8_t(t[i]) : 0);
}

// A store file: header and data, as the store and resource files hold it.
bytes store_file(const std::string& name, const char* description, const char* category, const char* version,
                 const bytes& data) {
  bytes out;
  // Byte 0x02 opens the header and 0x03 closes it, with the data following unchanged. Each of the
  // four texts goes in at full length with a zero after it, so unlike put_text there is no field
  // limit here.
  out.push_back(0x02);
  for (const std::string& t : {name, std::string(description), std::string(category), std::string(version)}) {
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
  }
  out.push_back(0);  // empty spare field
  out.push_back(0x03);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Root folder, set once by main() before any writer runs; write() puts every folder under it.
fs::path output;
// Counts the files write() completed, for main()'s closing message.
int written = 0;

// Every catalogue file passes through here. It appends ".rsc" to the name, creates the folder and
// its parents, and truncates any existing file of that name.
void write(const fs::path& folder, const std::string& name, const bytes& file) {
  // A name over 31 characters ends the run with status 1. Files written before it stay on disk.
  if (name.size() > 31) {
    std::fprintf(stderr, "demo_catalogue: name longer than 31 characters: %s\n", name.c_str());
    std::exit(1);
  }
  const fs::path dir = output / folder;
  fs::create_directories(dir);
  std::ofstream f(dir / (name + ".rsc"), std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  // The stream state after the write covers both a failed open and a failed write, and either one
  // ends the run.
  if (!f) {
    std::fprintf(stderr, "demo_catalogue: cannot write %s\n", (dir / name).string().c_str());
    std::exit(1);
  }
  ++written;
}

// A small generator of its own, so the content does not depend on the
// standard library's choice of random engine.
struct noise {
  uint32_t state;
  // Seed 0 becomes state 1 rather than 0. A zero state would make the shifts and xors below return
  // 0 forever.
  explicit noise(uint32_t seed) : state(seed * 2654435761u + 1) {}
  // Each call advances the xorshift state (shifts 13, 17, 5). A given seed always yields the same
  // sequence, which is what keeps the random-looking content identical between runs.
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Keeps the top 24 bits and divides by 2^24, so the result lies in [0, 1) and never reaches 1.
  double unit() { return double(next() >> 8) / double(1u << 24); }  // 0 .. 1
};

// ---- pictures: 240 x 90, 16-bit colour (blue 15-11, green 10-5, red 4-0)

struct rgb {
  // Components are plain ints that may fall outside 0..255. canvas::data() clamps them when
  // packing.
  int r, g, b;
};
// Linear blend: t 0 gives a and t 1 gives b, truncated toward zero. Red 110 to 200 at t 0.5 gives
// 155.
rgb mix(rgb a, rgb b, double t) {
  return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

// Pixels are stored row by row. The vector is value-initialised, so a new canvas is all black, and
// shapes drawn later cover earlier ones.
class canvas {
 public:
  static constexpr int w = 240, h = 90;
  canvas() : px_(w * h) {}
  // Off-canvas points are dropped here, which lets every shape below run partly outside the 240 x
  // 90 area without checks of its own.
  void set(int x, int y, rgb c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    px_[size_t(y) * w + size_t(x)] = c;
  }
  // Half-open ranges: rect(0, 70, 240, 90) fills rows 70..89. A reversed or empty range draws
  // nothing.
  void rect(int x0, int y0, int x1, int y1, rgb c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  }
  // Row y0 gets top and row y1-1 gets bottom exactly. The max(1, ...) avoids dividing by zero for
  // a one-row band; for sky(0, 70), row 69 gets t = 69/69 = 1.
  void sky(int y0, int y1, rgb top, rgb bottom) {
    for (int y = y0; y < y1; ++y) rect(0, y, w, y + 1, mix(top, bottom, double(y - y0) / std::max(1, y1 - y0 - 1)));
  }
  // Filled disc including its boundary; r 0 sets only the centre pixel.
  void circle(int cx, int cy, int r, rgb c) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, c);
  }
  // Steps equal the longer axis length plus one, so stamped centres are at most a pixel apart.
  // Each stamp is a disc of radius thick/2: thick 1 gives radius 0, and thick 3 gives radius 1.
  // line(127, 18, 127, 14) makes 5 stamps.
  void line(int x0, int y0, int x1, int y1, int thick, rgb c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
    for (int i = 0; i < steps; ++i) {
      const double t = steps == 1 ? 0 : double(i) / (steps - 1);
      circle(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)), thick / 2, c);
    }
  }
  // A triangle filled by testing each pixel against its three edges.
  void triangle(int ax, int ay, int bx, int by, int cx, int cy, rgb c) {
    // The sign of this cross product tells which side of the edge a point lies on. Accepting
    // all-non-negative or all-non-positive fills the triangle whichever way its corners are
    // ordered, and edge pixels count as inside.
    auto edge = [](int x0, int y0, int x1, int y1, int x, int y) { return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0); };
    for (int y = std::min({ay, by, cy}); y <= std::max({ay, by, cy}); ++y)
      for (int x = std::min({ax, bx, cx}); x <= std::max({ax, bx, cx}); ++x) {
        const int e0 = edge(ax, ay, bx, by, x, y), e1 = edge(bx, by, cx, cy, x, y), e2 = edge(cx, cy, ax, ay, x, y);
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) set(x, y, c);
      }
  }
  // Dark ring two pixels wide, the wheel colour inside it, then a grey hub drawn last on top.
  void wheel(int cx, int cy, int r, rgb c) {
    circle(cx, cy, r, {20, 20, 20});
    circle(cx, cy, r - 2, c);
    circle(cx, cy, 2, {200, 200, 200});
  }
  // Sleepers 5 pixels wide every 9 pixels cover rows y..y+3. The rails on rows y and y+3 are drawn
  // after them, so the rails lie over the sleepers.
  void track(int y) {
    for (int x = 2; x < w; x += 9) rect(x, y, x + 5, y + 4, {90, 60, 30});
    rect(0, y, w, y + 1, {160, 160, 170});
    rect(0, y + 3, w, y + 4, {160, 160, 170});
  }
  // Width, then height, then one 16-bit little-endian value per pixel, row by row, with the top
  // bits of each clamped channel. White gives 0xFFFF. Grass {70, 140, 60} gives 0x3800 | 0x0460 |
  // 0x0008 = 0x3C68. The total is 4 + 240*90*2 = 43204 bytes.
  bytes data() const {
    bytes b;
    put16(b, w);
    put16(b, h);
    for (const rgb& c : px_) {
      const uint8_t r = uint8_t(std::clamp(c.r, 0, 255)), g = uint8_t(std::clamp(c.g, 0, 255)),
                    bl = uint8_t(std::clamp(c.b, 0, 255));
      put16(b, uint16_t(((bl & 0xF8) << 8) | ((g & 0xFC) << 3) | (r >> 3)));
    }
    return b;
  }

 private:
  std::vector<rgb> px_;
};

const rgb black{0, 0, 0}, white{255, 255, 255}, grass{70, 140, 60}, day_top{110, 170, 235}, day_low{200, 225, 245};

// The picture name is both the file name and the store name; the description is empty and the
// version is "1.00".
void picture(const char* category, const std::string& name, const canvas& c) {
  write(fs::path("Pictures") / category, name, store_file(name, "", "Picture", "1.00", c.data()));
}

void pictures() {
  {
    canvas c;
    c.sky(0, 70, day_top, day_low);
    c.rect(0, 70, canvas::w, canvas::h, grass);
    c.track(72);
    c.rect(55, 34, 165, 58, {30, 90, 50});     // boiler
    c.rect(150, 18, 195, 60, {25, 75, 40});    // cab
    c.rect(160, 24, 185, 36, {230, 230, 180});  // cab window
    c.rect(70, 18, 82, 34, {30, 30, 30});      // chimney
    c.circle(112, 33, 7, {200, 160, 40});      // dome
    c.rect(45, 56, 200, 62, {40, 40, 40});     // running board
    for (int x : {80, 110, 140}) c.wheel(x, 64, 9, {180, 30, 30});
    c.wheel(185, 66, 6, {180, 30, 30});
    // Five puffs drift up and left as they grow: i 0 is at (70, 12) with radius 6, and i 4 is at
    // (22, 4) with radius 10.
    for (int i = 0; i < 5; ++i) c.circle(70 - i * 12, 12 - i * 2, 6 + i, {225, 225, 225});
    picture("Locomotives", "Steam Locomotive", c);
  }
  {
    canvas c;
    c.sky(0, 70, day_top, day_low);
    c.rect(0, 70, canvas::w, canvas::h, grass);
    c.track(72);
    c.rect(40, 32, 160, 60, {230, 120, 20});   // hood
    c.rect(160, 20, 205, 60, {230, 120, 20});  // cab
    c.rect(168, 26, 198, 38, {180, 220, 240});
    // Diagonals every 16 pixels; the yellow band drawn next crosses over them.
    for (int x = 40; x < 160; x += 16) c.line(x, 60, x + 10, 50, 3, black);  // warning stripes
    c.rect(40, 52, 160, 54, {255, 220, 0});
    c.rect(90, 24, 98, 32, {60, 60, 60});  // exhaust
    for (int x : {70, 130, 180}) c.wheel(x, 65, 7, {60, 60, 60});
    picture("Locomotives", "Diesel Shunter", c);
  }
  {
    canvas c;
    c.sky(0, 60, day_top, day_low);
    c.rect(0, 60, canvas::w, canvas::h, {150, 150, 150});  // platform
    c.rect(0, 60, canvas::w, 62, white);                   // platform edge
    c.rect(40, 28, 200, 60, {170, 80, 60});                // brick building
    c.triangle(30, 28, 120, 6, 210, 28, {80, 60, 60});     // roof
    for (int x : {55, 95, 155}) c.rect(x, 36, x + 18, 52, {240, 240, 200});
    c.rect(118, 38, 136, 60, {90, 50, 30});  // door
    c.circle(127, 18, 6, white);             // clock
    c.line(127, 18, 127, 14, 1, black);
    c.line(127, 18, 130, 18, 1, black);
    for (int x : {15, 225}) {
      c.rect(x, 30, x + 2, 62, {40, 40, 40});
      c.circle(x + 1, 29, 3, {255, 230, 120});
    }
    c.track(80);
    picture("Stations", "Country Station", c);
  }
  {
    canvas c;
    c.sky(0, 70, day_top, day_low);
    c.rect(0, 70, canvas::w, canvas::h, grass);
    c.track(74);
    c.rect(30, 40, 110, 70, {150, 70, 50});              // lower storey
    c.rect(26, 22, 114, 42, {230, 230, 220});            // glazed upper storey
    for (int x = 30; x < 110; x += 14) c.rect(x, 25, x + 10, 38, {120, 170, 210});
    c.triangle(20, 22, 70, 6, 120, 22, {60, 60, 70});    // roof
    c.rect(66, 12, 72, 18, {60, 60, 70});
    c.rect(180, 10, 184, 72, {230, 230, 230});           // signal post
    c.rect(184, 16, 215, 22, {200, 20, 20});             // semaphore arm
    c.rect(206, 16, 210, 22, white);
    c.circle(178, 19, 3, {40, 200, 80});
    picture("Stations", "Signal Box", c);
  }
  {
    canvas c;
    c.sky(0, 90, {70, 40, 110}, {250, 150, 60});
    c.circle(190, 70, 16, {255, 200, 90});                // low sun
    const rgb stone{90, 50, 40};
    c.rect(0, 30, canvas::w, 42, stone);  // deck
    // Piers every 40 pixels; between them the stone above a round arch.
    for (int x = 0; x < canvas::w; x += 40) {
      c.rect(x, 42, x + 10, canvas::h, stone);
      for (int px = x + 10; px < x + 40; ++px) {
        const double dx = px - (x + 25);
        // Each column of a bay ends its stone at 57 minus a half circle of radius 15 centred 25
        // pixels into the bay. At dx -15 the top is 57; at dx 0 the top is 42, so rect(px, 42,
        // px+1, 42) draws nothing and the arch crown meets the deck.
        const double top = 57 - std::sqrt(std::max(0.0, 225 - dx * dx));
        c.rect(px, 42, px + 1, int(top), stone);
      }
    }
    c.rect(40, 20, 170, 30, {25, 20, 30});  // train silhouette
    c.rect(150, 12, 170, 20, {25, 20, 30});
    c.rect(60, 14, 66, 20, {25, 20, 30});
    picture("Scenery", "Viaduct at Dusk", c);
  }
  {
    canvas c;
    c.sky(0, 50, day_top, day_low);
    c.sky(50, 90, {40, 110, 170}, {20, 60, 110});  // sea
    // Dashes every 8 rows from row 56. (y/8)%2*10 staggers alternate rows: y 56 starts at x 10,
    // and y 64 starts at x 0.
    for (int y = 56; y < 90; y += 8)
      for (int x = (y / 8) % 2 * 10; x < canvas::w; x += 20) c.line(x, y, x + 8, y, 1, {170, 210, 240});
    c.rect(0, 44, 80, 52, {120, 120, 120});         // quay
    c.rect(30, 8, 36, 44, {220, 180, 30});          // crane tower
    c.line(33, 10, 110, 16, 3, {220, 180, 30});     // jib
    c.line(100, 15, 100, 40, 1, black);             // hook line
    c.rect(92, 40, 108, 48, {200, 60, 40});         // crate
    c.triangle(130, 58, 220, 58, 205, 72, {150, 30, 30});  // hull
    c.rect(150, 44, 185, 58, white);                       // wheelhouse
    c.rect(160, 36, 166, 44, {40, 40, 40});
    picture("Scenery", "Harbour Crane", c);
  }
}

// ---- sounds: 22,050 samples per second, 10-bit samples (silence 512)
// packed four to five bytes.

constexpr double rate = 22050;

std::vector<uint16_t> to_samples(const std::vector<double>& wave) {
  std::vector<uint16_t> out;
  out.reserve(wave.size());
  for (double v : wave) out.push_back(uint16_t(std::clamp(512 + std::lround(v * 480), 0L, 1023L)));
  return out;
}

// Layout: a count byte, then a 32-bit offset and sample count per part, then the packed parts.
// Offsets are measured from the count byte, so the first one is 1 + 8n. Three parts start at 25; a
// first part of 5512 samples takes 1378 groups of 5 bytes, so the second starts at 6915.
bytes sound_data(const std::vector<std::vector<uint16_t>>& parts) {
  bytes b;
  const size_t n = parts.size();
  b.push_back(uint8_t(n));
  uint32_t offset = uint32_t(1 + 8 * n);
  for (const auto& p : parts) {
    put32(b, offset);
    put32(b, uint32_t(p.size()));
    offset += uint32_t(5 * ((p.size() + 3) / 4));
  }
  for (const auto& p : parts)
    for (size_t i = 0; i < p.size(); i += 4) {
      uint16_t s[4];
      // A short last group is padded with silence, which is why offsets round sample counts up to
      // whole groups of four.
      for (size_t k = 0; k < 4; ++k) s[k] = i + k < p.size() ? p[i + k] : 512;
      // The four 10-bit samples run high bit first through 40 bits, each byte carrying the tail of
      // one sample and the head of the next. A silent group 512, 512, 512, 512 packs as 80 20 08
      // 02 00.
      b.push_back(uint8_t(s[0] >> 2));
      b.push_back(uint8_t(((s[0] & 3) << 6) | (s[1] >> 4)));
      b.push_back(uint8_t(((s[1] & 15) << 4) | (s[2] >> 6)));
      b.push_back(uint8_t(((s[2] & 63) << 2) | (s[3] >> 8)));
      b.push_back(uint8_t(s[3]));
    }
  return b;
}

void sound(const char* category, const std::string& name, const std::vector<std::vector<double>>& parts) {
  std::vector<std::vector<uint16_t>> packed;
  for (const auto& p : parts) packed.push_back(to_samples(p));
  // Same header scheme as pictures, with category "Sound" and version "2.00".
  write(fs::path("Sounds") / category, name, store_file(name, "", "Sound", "2.00", sound_data(packed)));
}

// A tone of a few partials; `envelope` shapes it over its length.
template <class Env, class Pitch>
std::vector<double> tone(double seconds, const std::vector<std::pair<double, double>>& partials, Env envelope,
                         Pitch pitch, double& phase) {
  // The sample count truncates seconds*rate, and t runs from 0 to (n-1)/n, so the envelope and
  // pitch never quite see 1. Phase accumulates from the instantaneous pitch, so glides stay
  // smooth, and parts sharing one phase variable continue the wave across their joins.
  const size_t n = size_t(seconds * rate);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / double(n);
    phase += 2 * pi * pitch(t) / rate;
    double v = 0;
    // The summed partial levels bound the peak before the envelope. For the whistle, 0.55 + 0.2 +
    // 0.12 = 0.87.
    for (const auto& [multiple, level] : partials) v += level * std::sin(phase * multiple);
    out[i] = v * envelope(t);
  }
  return out;
}

// Seconds that hold a whole number of periods, so a looping part joins up.
double whole_periods(double seconds, double frequency) { return std::round(seconds * frequency) / frequency; }

void sounds() {
  // A constant envelope for looping parts, so a loop ends at the same level it starts.
  const auto flat = [](double) { return 1.0; };
  {
    const std::vector<std::pair<double, double>> p = {{1, 0.55}, {2, 0.2}, {3, 0.12}};
    double phase = 0;
    // The start glides toward 700 Hz, the pitch the loop holds, and all three parts share one
    // phase. Pitch and waveform therefore both meet at the joins.
    auto start = tone(0.25, p, [](double t) { return t; }, [](double t) { return 620 + 80 * t; }, phase);
    auto loop = tone(whole_periods(0.4, 700), p, flat, [](double) { return 700.0; }, phase);
    auto stop = tone(0.3, p, [](double t) { return (1 - t) * (1 - t); }, [](double t) { return 700 - 60 * t; }, phase);
    sound("Whistles and Horns", "Steam Whistle", {start, loop, stop});
  }
  {
    // Two horns a minor third apart.
    auto chord = [&](double seconds, auto env) {
      // Each part gets fresh phases at 0. The two tones have equal length, so adding y into x
      // index by index stays in range. The peak sum of 0.58 + 0.42 reaches full scale.
      double a = 0, b = 0;
      auto x = tone(seconds, {{1, 0.35}, {2, 0.15}, {3, 0.08}}, env, [](double) { return 311.0; }, a);
      auto y = tone(seconds, {{1, 0.3}, {2, 0.12}}, env, [](double) { return 370.0; }, b);
      for (size_t i = 0; i < x.size(); ++i) x[i] += y[i];
      return x;
    };
    auto start = chord(0.15, [](double t) { return t; });
    auto loop = chord(1.0, flat);  // 311 and 370 Hz both fit one second whole
    auto stop = chord(0.25, [](double t) { return 1 - t; });
    sound("Whistles and Horns", "Diesel Horn", {start, loop, stop});
  }
  {
    double phase = 0;
    // Inharmonic partials with an exp(-4t) decay; by the end the level is about e^-4 ≈ 0.018 of
    // the start.
    auto bell = tone(1.2, {{1, 0.4}, {2.76, 0.25}, {5.4, 0.15}, {8.93, 0.08}},
                     [](double t) { return std::exp(-4 * t); }, [](double) { return 880.0; }, phase);
    sound("Station Sounds", "Station Bell", {bell});
  }
  {
    double phase = 0;
    // The level ramps up over the first 5% and down over the last 10%. The pitch warbles 2800 ±
    // 250 Hz; 30 * 0.8 cycles over t 0..1 of a 0.8 s tone is 30 warbles per second.
    auto whistle = tone(0.8, {{1, 0.6}}, [](double t) { return t < 0.05 ? t / 0.05 : (t > 0.9 ? (1 - t) / 0.1 : 1); },
                        [](double t) { return 2800 + 250 * std::sin(2 * pi * 30 * 0.8 * t); }, phase);
    sound("Station Sounds", "Guard Whistle", {whistle});
  }
  {
    noise r(7);
    const size_t n = size_t(0.4 * rate);
    std::vector<double> clank(n);
    for (size_t i = 0; i < n; ++i) {
      // Here t is in seconds, not a fraction. The noise hit falls to about 5% after 50 ms (e^-3),
      // while the 1350 Hz ring decays far more slowly.
      const double t = double(i) / rate;
      const double hit = std::exp(-t * 60) * (r.unit() * 2 - 1);
      const double ring = std::exp(-t * 9) * 0.35 * std::sin(2 * pi * 1350 * t);
      clank[i] = 0.8 * hit + ring;
    }
    sound("Mechanical", "Coupling Clank", {clank});
  }
  {
    // Chuffs: bursts of noise at a pace that rises, holds, and falls away.
    noise r(11);
    // The beat advances by the current pace per sample. Its fractional part restarts at each whole
    // beat, so exp(-9*within) gives a noise burst at the head of each beat. The first part's pace
    // rises from 2 to 4 per second, averaging 3 bursts in its second. All parts draw from the same
    // r in turn.
    auto chuffs = [&](double seconds, double beats_from, double beats_to, double level_from, double level_to) {
      const size_t n = size_t(seconds * rate);
      std::vector<double> out(n);
      double beat = 0;
      for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n);
        beat += (beats_from + (beats_to - beats_from) * t) / rate;
        const double within = beat - std::floor(beat);
        const double level = level_from + (level_to - level_from) * t;
        out[i] = level * std::exp(-within * 9) * (r.unit() * 2 - 1);
      }
      return out;
    };
    sound("Mechanical", "Steam Chuff", {chuffs(1.0, 2, 4, 0.4, 0.7), chuffs(1.0, 4, 4, 0.7, 0.7),
                                        chuffs(1.0, 4, 1.5, 0.7, 0.1)});
  }
}

// ---- light effects: one or two channels of brightness 0..100 in a start,
// a looping and a stop section.

void light_effect(const std::string& name, uint16_t start, uint16_t looping, uint16_t stop,
                  const std::vector<std::vector<uint8_t>>& channels) {
  // Layout: channel count, then total, start, loop and stop as 16-bit values, then each channel's
  // bytes. The Flashing Beacon gives 9 + 70 = 79 bytes. A channel whose length differs from the
  // total ends the run.
  const uint16_t total = uint16_t(start + looping + stop);
  bytes b;
  b.push_back(uint8_t(channels.size()));
  put16(b, total);
  put16(b, start);
  put16(b, looping);
  put16(b, stop);
  for (const auto& c : channels) {
    if (c.size() != total) {
      std::fprintf(stderr, "demo_catalogue: %s: a channel holds %zu samples, not %u\n", name.c_str(), c.size(),
                   unsigned(total));
      std::exit(1);
    }
    b.insert(b.end(), c.begin(), c.end());
  }
  write("Light Effects", name, store_file(name, "", "Light Effect", "2.00", b));
}

// Rounds and clamps to the 0..100 brightness range; 100 - 7*100.0/14 gives 50.
uint8_t level(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 100L)); }

void light_effects() {
  {
    std::vector<uint8_t> c;
    for (int i = 0; i < 10; ++i) c.push_back(level(i * 10));
    // Two flashes per 50-sample loop: 6 samples at 100, then 19 at 5.
    for (int i = 0; i < 50; ++i) c.push_back(i % 25 < 6 ? 100 : 5);
    for (int i = 0; i < 10; ++i) c.push_back(level(100 - i * 10));
    light_effect("Flashing Beacon", 10, 50, 10, {c});
  }
  {
    std::vector<uint8_t> c;
    // These 20 values fill the start section exactly, matching start = 20 below.
    const uint8_t start[] = {0, 60, 0, 0, 80, 10, 0, 0, 0, 90, 30, 0, 0, 100, 100, 40, 100, 100, 100, 100};
    c.insert(c.end(), std::begin(start), std::end(start));
    for (int i = 0; i < 30; ++i) c.push_back(100);
    // Fifteen steps from 100 down to exactly 0 at i 14.
    for (int i = 0; i < 15; ++i) c.push_back(level(100 - i * 100.0 / 14));
    light_effect("Fluorescent Start", 20, 30, 15, {c});
  }
  {
    noise r(3);
    std::vector<uint8_t> a, b;
    for (int i = 0; i < 140; ++i) {
      // Brightness ramps from 0 to 1 over the first 20 samples and from 1 back down over the last
      // 20 (0.05 at i 139). The two channels take alternate draws from the same generator.
      const double rise = i < 20 ? i / 20.0 : (i >= 120 ? (140 - i) / 20.0 : 1.0);
      a.push_back(level(rise * (55 + 45 * r.unit())));
      b.push_back(level(rise * (40 + 40 * r.unit())));
    }
    light_effect("Fire Flicker", 20, 100, 20, {a, b});
  }
  {
    noise r(5);
    std::vector<uint8_t> c;
    for (int i = 0; i < 5; ++i) c.push_back(0);
    // About 35% of loop samples are bright (70..100) and the rest dim (0..8). A bright sample uses
    // a second draw.
    for (int i = 0; i < 80; ++i) c.push_back(r.unit() < 0.35 ? level(70 + 30 * r.unit()) : level(8 * r.unit()));
    for (int i = 0; i < 5; ++i) c.push_back(0);
    light_effect("Welding Arc", 5, 80, 5, {c});
  }
}

// ---- accessory projects

struct project_button {
  // write_project writes these fields column by column: all icons, then all x values, and so on.
  uint8_t icon;
  uint16_t x, y;
  uint8_t toggle;
  std::string name;
};

// The module, picture, variable and text names are cut to their put_text field widths when
// written.
struct project {
  std::string name, module, picture;
  uint8_t family;
  std::vector<project_button> buttons;
  std::vector<std::string> variables;
  std::vector<int16_t> ints;
  std::vector<std::string> texts;
  bytes program;
};

// The jump distances of the program: a condition skips to the first
// instruction after its block's Else, an Else to the first after its End If.
void link_program(bytes& p) {
  // Instruction lengths indexed by opcode, so the walk steps one instruction at a time. It stops
  // at opcode 18 or the end of the bytes.
  static const uint8_t length[19] = {1, 4, 4, 4, 2, 1, 3, 5, 4, 4, 2, 2, 2, 2, 5, 2, 2, 3, 1};
  size_t at_if = 0, at_else = 0;
  std::vector<size_t> ands;
  for (size_t at = 0; at < p.size() && p[at] != 18;) {
    const uint8_t op = p[at];
    if (op == 1) at_if = at;
    if (op == 2) ands.push_back(at);
    if (op == 4) at_else = at;
    if (op == 5) {
      // On End If, three jumps are filled. The If gets the distance to the instruction after its
      // two-byte Else, and the Else gets the distance past the one-byte End If. In Level Crossing,
      // If is at 1, Else at 23 and End If at 25, giving 24 and 3.
      p[at_if + 3] = uint8_t(at_else - at_if + 2);
      p[at_else + 1] = uint8_t(at - at_else + 1);
      // Each opcode 2 seen since the last End If gets a jump to the same place as the If.
      for (size_t a : ands) p[a + 3] = uint8_t(at_else - a + 2);
      ands.clear();
    }
    at += length[op];
  }
}

void write_project(project pr) {
  link_program(pr.program);
  // Single-byte counts and a fixed 32-byte picture field come first, then the button columns,
  // variables, ints and texts. Ints are 16-bit two's complement, so -60 becomes C4 FF. The project
  // is taken by value, so linking changes only this copy.
  bytes b;
  put_text(b, pr.module, 13);
  b.push_back(pr.family);
  b.push_back(1);  // one picture-name record
  b.push_back(uint8_t(pr.buttons.size()));
  b.push_back(uint8_t(pr.variables.size()));
  b.push_back(uint8_t(pr.ints.size()));
  b.push_back(uint8_t(pr.texts.size()));
  b.push_back(uint8_t(pr.program.size()));
  put_text(b, pr.picture, 32);
  for (const auto& bt : pr.buttons) b.push_back(bt.icon);
  for (const auto& bt : pr.buttons) put16(b, bt.x);
  for (const auto& bt : pr.buttons) put16(b, bt.y);
  for (const auto& bt : pr.buttons) b.push_back(bt.toggle);
  for (const auto& bt : pr.buttons) put_text(b, bt.name, 13);
  for (const auto& v : pr.variables) put_text(b, v, 32);
  for (int16_t v : pr.ints) put16(b, uint16_t(v));
  for (const auto& t : pr.texts) put_text(b, t, 32);
  b.insert(b.end(), pr.program.begin(), pr.program.end());
  write("Projects", pr.name, store_file(pr.name, "User", "Acc. Project", "1.00", b));
}

void projects() {
  // Operands: input 0x00+i, output 0x20+i, variable 0x40+i, constant
  // integer 0x60+i, constant text 0x80+i.
  {
    project p;
    p.name = "Level Crossing";
    p.module = "VR-6";  // inputs 1 and 2, then the buttons; Motor 1, Output 1..6
    p.family = 1;
    p.picture = "Country Station";
    p.buttons = {{3, 20, 25, 0, "Lower"}, {4, 130, 25, 0, "Raise"}};
    p.variables = {"Barrier"};
    // Constant operands index this list: 0x60 is 1, 0x61 is 0, 0x62 is 80.
    p.ints = {1, 0, 80};
    // Texts name a sound and a light effect written by this tool, reached as operands 0x80 and
    // 0x81.
    p.texts = {"Station Bell", "Flashing Beacon"};
    p.program = {
        0x00,                          // Program start
        1, 0x02, 0x60, 0,              // If Lower = 1
        6, 0x60, 0x40,                 //   Copy 1 -> Barrier
        7, 0, 0x21, 0x40, 0,           //   Set Output 1 from Barrier
        7, 2, 0x80, 0x62, 0,           //   Play Sound "Station Bell" at 80
        7, 3, 0x81, 0x22, 0,           //   Light Effect "Flashing Beacon" on Output 2
        4, 0,                          // Else
        5,                             // End If
        1, 0x03, 0x60, 0,              // If Raise = 1
        6, 0x61, 0x40,                 //   Copy 0 -> Barrier
        7, 0, 0x21, 0x40, 0,           //   Set Output 1 from Barrier
        4, 0,                          // Else
        5,                             // End If
        18,                            // Program end
    };
    write_project(p);
  }
  {
    project p;
    p.name = "Turntable";
    p.module = "KT-4";  // inputs 1..8, then the buttons; Motor 1, Motor 2, Output 5..8
    p.family = 0;
    p.picture = "Signal Box";
    // Left, Right and Stop follow the eight inputs, giving operands 0x08..0x0A; only Stop has its
    // toggle byte set.
    p.buttons = {{10, 10, 25, 0, "Left"}, {11, 110, 25, 0, "Right"}, {12, 210, 25, 1, "Stop"}};
    p.variables = {"Speed"};
    p.ints = {1, 60, -60, 0};
    p.texts = {"Coupling Clank"};
    p.program = {
        0x00,
        1, 0x08, 0x60, 0,        // If Left = 1
        6, 0x61, 0x40,           //   Copy 60 -> Speed
        4, 0,                    // Else
        5,                       // End If
        1, 0x09, 0x60, 0,        // If Right = 1
        6, 0x62, 0x40,           //   Copy -60 -> Speed
        4, 0,
        5,
        1, 0x0A, 0x60, 0,        // If Stop = 1
        6, 0x63, 0x40,           //   Copy 0 -> Speed
        7, 2, 0x80, 0x61, 0,     //   Play Sound "Coupling Clank" at 60
        4, 0,
        5,
        7, 1, 0x20, 0x40, 0,     // Set Motor Speed of Motor 1 from Speed
        18,
    };
    write_project(p);
  }
}

// ---- a product program with an update list of two revision blocks

bytes firmware(const char* title, size_t size, uint32_t seed) {
  // The title with its zero, then the top byte of each draw until size is reached. A fixed seed
  // makes each image repeat byte for byte.
  bytes b(title, title + std::strlen(title) + 1);
  noise r(seed);
  while (b.size() < size) b.push_back(uint8_t(r.next() >> 24));
  return b;
}

void product_programs() {
  // The same prepared files go into two revision folders under one product folder, each built
  // once.
  const fs::path product = fs::path("Product Programs") / "QC-200 Rev 2.10";
  const bytes main = store_file("QC-200 Firmware 2.10", "QC-200 controller program", "Product Program", "2.10",
                                firmware("QC-200 controller program 2.10 (demo)", 96 * 1024, 21));
  const bytes fonts = store_file("QC-200 Fonts 2.10", "QC-200 screen fonts", "Product Program", "2.10",
                                 firmware("QC-200 screen fonts 2.10 (demo)", 24 * 1024, 22));
  // Controllers at 1.50 need the new fonts as well; those at 2.00 have them.
  write(product / "1.50", "QC-200 Firmware 2.10", main);
  write(product / "1.50", "QC-200 Fonts 2.10", fonts);
  write(product / "2.00", "QC-200 Firmware 2.10", main);
}

void connection_test() {
  const std::string text = "Tessaly Workshop content server";
  // An empty folder puts this file at the top of the output folder.
  write("", "Internet Connection Test",
        store_file("Internet Connection Test", "", "Test", "1.00", bytes(text.begin(), text.end() + 1)));
}
}  // namespace

int main(int argc, char** argv) {
  // Status 2 marks a usage error; status 1 marks a refused or failed write.
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_catalogue OUTPUT_FOLDER\n");
    return 2;
  }
  output = argv[1];
  // Passing ec means failures in these filesystem calls do not throw. A failed exists() reads as
  // false.
  std::error_code ec;
  // The folder is emptied first, so nothing stale is served; only a folder
  // that this tool made (or an empty one) is emptied.
  if (fs::exists(output, ec)) {
    if (!fs::is_empty(output, ec) && !fs::exists(output / marker_name, ec)) {
      std::fprintf(stderr, "demo_catalogue: %s is not a catalogue this tool wrote; not touching it\n", argv[1]);
      return 1;
    }
    // The folder itself is removed too, then recreated below.
    fs::remove_all(output, ec);
  }
  fs::create_directories(output, ec);
  // The marker goes in before any content, so a run stopped partway still leaves a folder the next
  // run will empty.
  std::ofstream(output / marker_name) << "written by demo_catalogue\n";
  // Writers run in this order, and any failed write() ends the run there.
  pictures();
  sounds();
  light_effects();
  projects();
  product_programs();
  connection_test();
  std::printf("demo_catalogue: %d files in %s\n", written, argv[1]);
  return 0;
}
