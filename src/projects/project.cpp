/*
 * Keeps the one open project in memory and moves it to and from a store file. project_load reads
 * the file's data part and project_encode writes it in one order: the 13-byte module name, seven
 * count bytes, the picture name once per picture record, the button fields one table each,
 * variable names, integer constants, text constants and program bytes. project_io_names rebuilds
 * the input and output names from the family and buttons after each load that finds its file and
 * after each added button. project_save encodes into a static buffer, writes a new copy, then
 * removes older copies of the name.
 */
#include "projects/project.h"

#include "base/le.h"
#include "base/text.h"
#include "projects/program.h"
#include "storage/fs.h"

project_record open_project;
char project_list[project_list_size][32] = {};
int16_t project_list_count = 0;

const char* const project_module_names[project_module_count] = {"KT-4", "KT-4S", "VR-6",
                                                                 "VR-6S", "VR-7", "VR-7S"};

namespace {

constexpr const char* project_category = "Acc. Project";
constexpr int count_bytes = 20;  // module name, family, and the six counts

// The largest data part a file can describe: every count at 255.
constexpr uint32_t max_encoded =
    count_bytes + 32u * 255 + 19u * project_max_buttons + 32u * project_max_variables +
    2u * project_max_constants + 32u * project_max_constants + project_program_max;

// Writes the word, then the number, cut to 31 characters: ("Input ", 3) gives "Input 3".
void name_with_number(const char* word, int number, char* out) {
  text_copy(word, out, project_text_size);
  char digits[12];
  int_to_text(number, digits);
  text_append(digits, out);
}

// Back to project_button's defaults: icon 255, x 0, y 25, toggle 0, empty name.
void reset_button(project_button& b) { b = project_button{}; }

// Reads the data part of one store file, never beyond the file's own length.
struct file_reader {
  int index = -1;
  uint32_t data_offset = 0;
  uint32_t length = 0;  // data bytes
  // Read position within the data part, counted from data_offset.
  uint32_t at = 0;

  // Written so that length - at is never taken when at exceeds length, and so that a 64-bit count
  // cannot wrap: with 10 bytes left, any count up to 10 fits.
  bool fits(uint64_t count) const { return at <= length && count <= length - at; }
  bool read(void* out, uint32_t count) {
    if (!fits(count)) return false;
    // A short read from the store fails without moving at; a count of zero needs no store access.
    if (count && fs_read(index, data_offset + at, out, count) != count) return false;
    at += count;
    return true;
  }
  bool skip(uint64_t count) {
    if (!fits(count)) return false;
    at += uint32_t(count);
    return true;
  }
};

// Every text field read from a file ends inside its buffer, whatever the file holds.
void terminate(char* text, int size) { text[size - 1] = 0; }

// A table of `count` names of project_text_size bytes, taken whole or not at
// all: false, with nothing read, when the file cannot hold it. The first
// `keep` names go into `names`.
bool read_names(file_reader& r, int count, int keep, char (*names)[project_text_size]) {
  // Room for the whole table is checked first, so each read below finds its bytes; names past keep
  // are read only to move beyond them.
  if (!r.fits(uint64_t(count) * project_text_size)) return false;
  char name[project_text_size];
  for (int k = 0; k < count; ++k) {
    r.read(name, project_text_size);
    if (k < keep) {
      terminate(name, project_text_size);
      bytes_copy(name, names[k], project_text_size);
    }
  }
  return true;
}

}  // namespace

void project_reset() {
  project_record& p = open_project;
  // Neither project_modified nor the input and output names are touched here.
  p.project_name[0] = 0;
  p.module_name[0] = 0;
  p.picture_name[0] = 0;
  p.picture_records = 1;
  for (project_button& b : p.buttons) reset_button(b);
  p.module_family = 0;
  p.input_count = 0;
  p.output_count = 0;
  p.variable_count = 0;
  p.button_count = 0;
  p.const_int_count = 0;
  p.const_text_count = 0;
  // Start then End: two bytes and two instructions.
  p.program[0] = program_op_start;
  p.program[1] = program_op_end;
  p.program_length = 2;
  p.instruction_count = 2;
}

void project_module_reset() {
  project_record& p = open_project;
  // Value-initializing zeroes every field, project_modified and the I/O names included, before
  // project_reset sets up the empty project.
  p = project_record{};
  project_reset();
  p.project_modified = false;
  for (auto& name : project_list) name[0] = 0;
  project_list_count = 0;
}

int project_module_family(const char* name) {
  for (int k = 0; k < project_module_count; ++k)
    if (text_compare(name, project_module_names[k], project_module_name_size) == 0) return k / 2;
  return -1;
}

int project_fixed_inputs() {
  static const struct {
    const char* base;
    int inputs;
  } bases[] = {{"KT-4", 8}, {"VR-6", 2}, {"VR-7", 1}};
  for (const auto& b : bases)
    if (text_compare(open_project.module_name, b.base, 4) == 0) return b.inputs;
  return 0;
}

void project_io_names() {
  project_record& p = open_project;
  if (p.module_family > 2) {
    // A family no module has gives no fixed inputs; starting from none keeps
    // every rebuild from adding the buttons once more.
    p.input_count = 0;
  } else {
    // Family 0 has 8 fixed inputs, family 1 has 2 and family 2 has 1.
    const int inputs = p.module_family == 0 ? 8 : p.module_family == 1 ? 2 : 1;
    p.input_count = uint8_t(inputs);
    for (int i = 0; i < inputs; ++i) name_with_number("Input ", i + 1, p.input_names[i]);
    text_copy("Motor 1", p.output_names[0], project_text_size);
    // Family 0 gets Motor 1, Motor 2, then Output 5 to Output 8 (i + 3 for i = 2 to 5); families 1
    // and 2 get Motor 1, then Output 1 to Output 6.
    if (p.module_family == 0) {
      p.output_count = 6;
      text_copy("Motor 2", p.output_names[1], project_text_size);
      for (int i = 2; i < 6; ++i) name_with_number("Output ", i + 3, p.output_names[i]);
    } else {
      p.output_count = 7;
      for (int i = 1; i < 7; ++i) name_with_number("Output ", i, p.output_names[i]);
    }
  }
  if (p.input_count > project_max_io) p.input_count = project_max_io;
  const int buttons = p.button_count < project_max_buttons ? p.button_count : project_max_buttons;
  // Buttons follow the fixed inputs as further inputs, up to 16 in all: family 0 with 3 buttons
  // gives 11 inputs, the last three named after the buttons.
  for (int b = 0; b < buttons && p.input_count < project_max_io; ++b)
    text_copy(p.buttons[b].name, p.input_names[p.input_count++], project_button_name_size);
}

int project_name_in_use(const char* text) {
  const project_record& p = open_project;
  // Variable, input and output names are compared over 32 bytes, button names over 13.
  for (int i = 0; i < p.variable_count && i < project_max_variables; ++i)
    if (text_compare(text, p.variable_names[i], 32) == 0) return 1;
  for (int i = 0; i < p.button_count && i < project_max_buttons; ++i)
    if (text_compare(text, p.buttons[i].name, 13) == 0) return 1;
  for (int i = 0; i < p.input_count && i < project_max_io; ++i)
    if (text_compare(text, p.input_names[i], 32) == 0) return 1;
  for (int i = 0; i < p.output_count && i < project_max_io; ++i)
    if (text_compare(text, p.output_names[i], 32) == 0) return 1;
  return 0;
}

int project_add_button() {
  project_record& p = open_project;
  if (p.button_count >= project_max_buttons) return -1;
  // The slot's icon and position stay as they are; only toggle and name are set. The name carries
  // the new count, so the first button is "Button 1".
  project_button& b = p.buttons[p.button_count];
  b.toggle = 0;
  char name[project_text_size];
  name_with_number("Button ", p.button_count + 1, name);
  text_copy(name, b.name, project_button_name_size);
  ++p.button_count;
  // The new button is also an input, so the I/O names are rebuilt.
  project_io_names();
  return p.button_count;
}

int project_remove_button(int index) {
  project_record& p = open_project;
  if (index < 0 || index >= p.button_count || index >= project_max_buttons) return -1;
  const int last = p.button_count < project_max_buttons ? p.button_count : project_max_buttons;
  // Shifting down keeps the order: with three buttons, removing 0 moves 1 and 2 to 0 and 1 and
  // resets slot 2.
  for (int k = index; k + 1 < last; ++k) p.buttons[k] = p.buttons[k + 1];
  reset_button(p.buttons[last - 1]);
  p.button_count = uint8_t(last - 1);
  return p.button_count;
}

void project_remove_variable(int index) {
  project_record& p = open_project;
  if (index < 0 || index >= p.variable_count || index >= project_max_variables) return;
  const int last = p.variable_count < project_max_variables ? p.variable_count : project_max_variables;
  for (int k = index; k + 1 < last; ++k)
    text_copy(p.variable_names[k + 1], p.variable_names[k], project_text_size);
  p.variable_names[last - 1][0] = 0;
  p.variable_count = uint8_t(last - 1);
}

int project_load() {
  project_record& p = open_project;
  // The file is found by project_name alone; the name itself is never changed by loading.
  const int16_t index = fs_find(p.project_name);
  if (index < 0) return project_no_file;

  file_reader r;
  r.index = index;
  r.data_offset = fs_data_offset(index);
  const uint32_t length = fs_length(index);
  // The reader's length counts only the bytes after the file's data offset; a file no longer than
  // that offset has none.
  r.length = length > r.data_offset ? length - r.data_offset : 0;

  bool sound = true;  // counts within the record's limits
  uint8_t head[count_bytes];
  if (!r.read(head, count_bytes)) {
    // Not even the counts: nothing of the file can be trusted.
    project_io_names();
    return project_load_damaged;
  }
  // Bytes 0 to 12 hold the module name, byte 13 the family, byte 14 the picture records, and bytes
  // 15 to 19 the counts.
  bytes_copy(head, p.module_name, project_module_name_size);
  terminate(p.module_name, project_module_name_size);
  p.module_family = head[13];
  p.picture_records = head[14];
  // The counts the file claims place its tables; only as many entries as
  // the record holds are kept.
  const int nb = head[15], nv = head[16], ni = head[17], nt = head[18], np = head[19];
  // Oversized counts still decide how many bytes each table takes, so later tables are found: 10
  // buttons are read whole and only the first 8 kept.
  if (nb > project_max_buttons || nv > project_max_variables || ni > project_max_constants ||
      nt > project_max_constants)
    sound = false;
  const int keep_b = nb < project_max_buttons ? nb : project_max_buttons;
  const int keep_v = nv < project_max_variables ? nv : project_max_variables;
  const int keep_i = ni < project_max_constants ? ni : project_max_constants;
  const int keep_t = nt < project_max_constants ? nt : project_max_constants;
  // Zeroed first, so any table that is not read leaves its count at zero.
  p.button_count = 0;
  p.variable_count = 0;
  p.const_int_count = 0;
  p.const_text_count = 0;

  // Each table is taken whole or not at all; the first that the file cannot
  // hold ends the reading.
  bool reading = true;
  char name[project_text_size];
  // Each picture record overwrites picture_name, so the last one read is kept; picture_records
  // keeps the file's value even when reading stops here.
  for (int k = 0; k < p.picture_records; ++k) {
    if (!r.read(name, project_text_size)) {
      reading = false;
      break;
    }
    terminate(name, project_text_size);
    text_copy(name, p.picture_name, project_text_size);
  }

  // Each button takes 19 bytes (icon 1, x 2, y 2, toggle 1, name 13), stored as five tables, one
  // per field, rather than one record per button.
  if (reading && r.fits(uint64_t(nb) * 19)) {
    uint8_t bytes[2];
    for (int k = 0; k < nb; ++k) {
      r.read(bytes, 1);
      if (k < keep_b) p.buttons[k].icon = bytes[0];
    }
    for (int k = 0; k < nb; ++k) {
      r.read(bytes, 2);
      if (k < keep_b) p.buttons[k].x = le16(bytes);
    }
    for (int k = 0; k < nb; ++k) {
      r.read(bytes, 2);
      if (k < keep_b) p.buttons[k].y = le16(bytes);
    }
    for (int k = 0; k < nb; ++k) {
      r.read(bytes, 1);
      if (k < keep_b) p.buttons[k].toggle = bytes[0];
    }
    for (int k = 0; k < nb; ++k) {
      char button_name[project_button_name_size];
      r.read(button_name, project_button_name_size);
      if (k < keep_b) {
        bytes_copy(button_name, p.buttons[k].name, project_button_name_size);
        terminate(p.buttons[k].name, project_button_name_size);
      }
    }
    p.button_count = uint8_t(keep_b);
  } else {
    reading = false;
  }

  if (reading && read_names(r, nv, keep_v, p.variable_names))
    p.variable_count = uint8_t(keep_v);
  else
    reading = false;

  if (reading && r.fits(uint64_t(ni) * 2)) {
    for (int k = 0; k < ni; ++k) {
      uint8_t bytes[2];
      r.read(bytes, 2);
      if (k < keep_i) p.const_ints[k] = int16_t(le16(bytes));
    }
    p.const_int_count = uint8_t(keep_i);
  } else {
    reading = false;
  }

  if (reading && read_names(r, nt, keep_t, p.const_texts))
    p.const_text_count = uint8_t(keep_t);
  else
    reading = false;

  // A program the file cannot hold whole stays the new project's program.
  if (reading && r.fits(uint64_t(np))) {
    // np is at most 255, so the program always fits its 256-byte array.
    r.read(p.program, uint32_t(np));
    p.program_length = uint8_t(np);
    // A last instruction whose operands the program's length leaves out is
    // dropped: inserting behind it would take the next instruction's bytes
    // for its operands.
    for (int pos = 0; pos < np;) {
      const int next = pos + program_step_length(p.program[pos]);
      // With np = 6 and a 3-byte instruction starting at 4, next is 7, which is past 6, so
      // program_length becomes 4.
      if (next > np) {
        p.program_length = uint8_t(pos);
        sound = false;
        break;
      }
      pos = next;
    }
  } else {
    reading = false;
  }
  // Counted from the final program_length, after any cut.
  p.instruction_count = uint8_t(program_count());
  project_io_names();
  return sound && reading ? project_loaded : project_load_damaged;
}

uint32_t project_encode(uint8_t* out, uint32_t size) {
  const project_record& p = open_project;
  // The clamped counts are also the ones written, so the count bytes always match the tables that
  // follow them.
  const int nb = p.button_count < project_max_buttons ? p.button_count : project_max_buttons;
  const int nv = p.variable_count < project_max_variables ? p.variable_count : project_max_variables;
  const int ni = p.const_int_count < project_max_constants ? p.const_int_count : project_max_constants;
  const int nt =
      p.const_text_count < project_max_constants ? p.const_text_count : project_max_constants;
  // For a new empty project with one picture record this is 20 + 32 + 2 = 54 bytes.
  const uint32_t need = count_bytes + 32u * p.picture_records + 19u * nb + 32u * (nv + nt) +
                        2u * ni + p.program_length;
  if (!out || size < need) return 0;

  uint32_t at = 0;
  auto put = [&](const void* data, uint32_t count) {
    // Every count passed to put is at most 255, so the 16-bit cast keeps it whole.
    bytes_copy(data, out + at, uint16_t(count));
    at += count;
  };
  // Text fields are written whole; what lay behind an earlier, longer text
  // is not carried into the file.
  auto put_text = [&](const char* text, uint32_t size) {
    uint32_t n = 0;
    // At most size - 1 characters are copied, so every field written ends with at least one zero.
    for (; n + 1 < size && text[n]; ++n) out[at + n] = uint8_t(text[n]);
    for (; n < size; ++n) out[at + n] = 0;
    at += size;
  };
  put_text(p.module_name, project_module_name_size);
  // Seven bytes after the 13-byte name, in the order project_load reads from head[13] to head[19].
  const uint8_t counts[7] = {p.module_family,   p.picture_records, uint8_t(nb),      uint8_t(nv),
                             uint8_t(ni),       uint8_t(nt),       p.program_length};
  put(counts, 7);
  for (int k = 0; k < p.picture_records; ++k) put_text(p.picture_name, project_text_size);
  for (int k = 0; k < nb; ++k) put(&p.buttons[k].icon, 1);
  for (int k = 0; k < nb; ++k) {
    uint8_t b[2];
    put_le16(b, p.buttons[k].x);
    put(b, 2);
  }
  for (int k = 0; k < nb; ++k) {
    uint8_t b[2];
    put_le16(b, p.buttons[k].y);
    put(b, 2);
  }
  for (int k = 0; k < nb; ++k) put(&p.buttons[k].toggle, 1);
  for (int k = 0; k < nb; ++k) put_text(p.buttons[k].name, project_button_name_size);
  for (int k = 0; k < nv; ++k) put_text(p.variable_names[k], project_text_size);
  for (int k = 0; k < ni; ++k) {
    uint8_t b[2];
    put_le16(b, uint16_t(p.const_ints[k]));
    put(b, 2);
  }
  for (int k = 0; k < nt; ++k) put_text(p.const_texts[k], project_text_size);
  put(p.program, p.program_length);
  return at;
}

int project_save() {
  project_record& p = open_project;
  // Cleared first and set again on each failure, so only a completed write leaves it false.
  p.project_modified = false;
  // Skip bytes are recomputed before encoding, so the file carries the current program's jumps.
  program_link();
  fs_run();

  // Static storage of max_encoded bytes, the size for every count at 255, which project_encode can
  // never exceed.
  static uint8_t data[max_encoded];
  const uint32_t length = project_encode(data, sizeof data);
  uint8_t header[fs_max_header];
  const int header_length = fs_make_header(header, p.project_name, "User", project_category, "1.00");
  // An empty name, a failed encode, a header that could not be made, or a store refusing the
  // file's full size all stop before anything is written.
  if (p.project_name[0] == 0 || length == 0 || header_length < 0 ||
      fs_create(uint32_t(header_length) + length) != fs_ok) {
    p.project_modified = true;
    return project_not_saved;
  }
  fs_run();
  bool written = fs_append(header, uint32_t(header_length)) == fs_ok;
  fs_run();
  if (written) written = fs_append_all(data, length) == fs_ok;
  fs_run();
  if (!written) {
    fs_abandon();  // a header refused leaves nothing of the new copy behind
    p.project_modified = true;
    return project_not_saved;
  }
  // The new copy is complete and is the last file of the directory; older
  // copies of the name come before it and go now.
  for (int guard = 0; guard < fs_max_files; ++guard) {
    const int16_t newest = int16_t(fs_header.file_count - 1);
    const int16_t older = fs_find(p.project_name);
    if (older < 0 || older >= newest) break;
    if (fs_delete(older) != fs_ok) break;
    fs_run();
  }
  return project_saved;
}

int project_list_refresh() {
  int16_t found[project_list_size];
  int count = fs_find_category(project_category, found, project_list_size);
  // The count is clamped to the 18 entries the list holds.
  if (count > project_list_size) count = project_list_size;
  char field[fs_name_size];
  for (int i = 0; i < count; ++i) {
    // Field 0 of each found file, cut to 31 characters, becomes its list entry; entries beyond the
    // count keep what they held.
    fs_field(found[i], 0, field);
    text_copy(field, project_list[i], 32);
  }
  project_list_count = int16_t(count);
  return project_list_count;
}
