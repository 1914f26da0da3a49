// The Light Effect Manager open on a freshly booted assistant, and the ways a
// person works it: clicking its buttons, answering the numeric and the name
// keyboards, dismissing messages; plus the stored files the tests look at.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "pages/light_effect_manager.h"
#include "pages/page_fixture.h"
#include "storage/fs.h"

enum {
  lb_back = 1,
  lb_list = 2,
  lb_next = 3,
  lb_previous = 4,
  lb_name = 6,
  lb_start = 7,
  lb_looping = 8,
  lb_stop = 9,
  lb_channels = 10,
  lb_area0 = 11,
  lb_save = 12,
  lb_save_as = 13,
  lb_area1 = 14,
  lb_index = 15,
  lb_increase = 16,
  lb_decrease = 17,
  lb_sine = 18,
  lb_copy = 19,
  lb_level = 20,
  lb_brightness = 21,
  lb_shift = 22,
  lb_new = 23,
  lb_undo = 24,
  lb_average = 25,
};

class light_test : public page_test {
 protected:
  void SetUp() override {
    page_test::SetUp();
    open_page();
  }

  // Enters the page; its records are kept here because other pages reuse
  // the widget pool while they are shown.
  void open_page() {
    enter(page_light_effects);
    h->tick();
    for (int i = 0; i < 26; ++i) b[i] = button_pool[i];
    for (int i = 0; i < 10; ++i) f[i] = field_pool[i];
  }

  void press(int button) { click_on(b[button]); }

  // Presses a button that asks for a number and answers it on the numeric
  // keyboard; the page handles the answer on the tick after its redraw.
  void answer(int button, const std::string& value) {
    press(button);
    h->tick();
    ASSERT_EQ(h->page(), page_numeric);
    type(value + "\r");
    ASSERT_EQ(h->page(), page_light_effects) << "the keyboard refused " << value;
    h->tick(2);
  }

  void answer_name(int button, const std::string& name) {
    press(button);
    h->tick();
    ASSERT_EQ(h->page(), page_keyboard);
    type(name + "\r");
    ASSERT_EQ(h->page(), page_light_effects);
    h->tick(2);
  }

  // The numeric keyboard's Cancel button.
  void cancel_number() {
    ASSERT_EQ(h->page(), page_numeric);
    click_on(button_pool[11]);
    h->tick(2);
    ASSERT_EQ(h->page(), page_light_effects);
  }

  // The message on the Information page, then its Exit button.
  std::string dismiss() {
    EXPECT_EQ(h->page(), page_information);
    if (h->page() != page_information) return "";
    h->tick();
    const std::string text = info_message;
    click_on(button_pool[3]);
    h->tick();
    EXPECT_EQ(h->page(), page_light_effects);
    return text;
  }

  // Sets a channel's samples directly: the shapes the tests start from.
  static void fill(int channel, int first, std::initializer_list<int> values) {
    int k = first;
    for (int v : values) light_samples[channel][k++] = uint8_t(v);
  }
  static std::vector<int> samples(int channel, int first, int count) {
    std::vector<int> out;
    for (int k = first; k < first + count; ++k) out.push_back(light_samples[channel][k]);
    return out;
  }

  static std::vector<uint8_t> stored_data(const char* name) {
    const int16_t index = fs_find(name);
    if (index < 0) return {};
    const uint32_t offset = fs_data_offset(index);
    const uint32_t length = fs_length(index);
    std::vector<uint8_t> bytes(length > offset ? length - offset : 0);
    fs_read(index, offset, bytes.data(), uint32_t(bytes.size()));
    return bytes;
  }
  static int stored_copies(const char* name) {
    int n = 0;
    char field[fs_name_size];
    for (int i = 0; i < fs_header.file_count; ++i)
      if (fs_field(i, 0, field) > 0 && std::strcmp(field, name) == 0) ++n;
    return n;
  }
  static void store(const char* name, const char* category, const char* version,
                    const std::vector<uint8_t>& data) {
    ASSERT_EQ(fs_write_file(name, "", category, version, data.data(), uint32_t(data.size())), fs_ok);
  }

  // Rows of the list that are in use, by name.
  static std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (const auto& row : light_rows)
      if (row.used) names.push_back(row.name);
    return names;
  }
  int row_of(const std::string& name) const {
    for (int r = 0; r < light_list_rows; ++r)
      if (light_rows[r].used && name == light_rows[r].name) return r;
    return -1;
  }

  button_rec b[26];
  field_rec f[10];
};
