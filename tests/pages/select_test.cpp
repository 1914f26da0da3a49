// The Select Text and Select Button pages, picked from with the mouse.
#include <cstring>
#include <vector>

#include "base/le.h"
#include "display/gfx.h"
#include "page_fixture.h"
#include "storage/fs.h"

namespace {

// Expands a 16-bit colour with gfx_expand and packs the three bytes as 0xRRGGBB, so that it
// compares directly with what h->pixel returns.
uint32_t rgb_of(uint16_t colour) {
  uint8_t rgb[3];
  gfx_expand(colour, rgb);
  return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
}

class select_text_test : public page_test {
 protected:
  // Items fill indices 0, 1, 2… in order, and the title and return page are set before enter
  // switches pages.
  void call_select(const std::vector<const char*>& items) {
    for (size_t i = 0; i < items.size(); ++i) select_text_add(int(i), items[i]);
    std::strcpy(select_title, "Choose a Module");
    select_return_page = page_main;
    enter(page_select_text);
  }
  // Rows start at y 34 and are 28 pixels tall, and +14 hits the middle. For example, row 2 is
  // clicked at y 34 + 56 + 14 = 104.
  void click_row(int r) { h->click(400, 34 + 28 * r + 14); }
};

TEST_F(select_text_test, three_items_make_three_selectable_rows) {
  call_select({"Signal", "Turnout", "Level Crossing"});
  EXPECT_EQ(select_count, 3);
  EXPECT_TRUE(drawn("Choose a Module"));
  EXPECT_TRUE(drawn("Level Crossing"));
  EXPECT_EQ(select_result, 0);
  // Rows alternate white and grey.
  EXPECT_EQ(h->pixel(555, 34 + 2), rgb_of(0xFFFF));
  EXPECT_EQ(h->pixel(555, 34 + 28 + 2), rgb_of(0xC638));
  // Row 16 is painted white even though only three items are listed, so the stripes cover every
  // row and not just the filled ones.
  EXPECT_EQ(h->pixel(555, 34 + 28 * 16 + 2), rgb_of(0xFFFF));

  // Row 3 is past the three items, so the click leaves both the page and the result unchanged.
  click_row(3);
  EXPECT_EQ(h->page(), page_select_text);
  EXPECT_EQ(select_result, 0);

  // A valid pick returns to page_main with result 1, and the picked text is copied into item 0.
  click_row(2);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(select_result, 1);
  EXPECT_EQ(select_index, 2);
  EXPECT_STREQ(select_items[0], "Level Crossing");
}

TEST_F(select_text_test, exit_answers_2_and_empties_item_0) {
  call_select({"Signal", "Turnout"});
  // Exit answers 2 and empties item 0 but leaves the other items as they were.
  click_on(button_pool[3]);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(select_result, 2);
  EXPECT_STREQ(select_items[0], "");
  EXPECT_STREQ(select_items[1], "Turnout");
}

TEST_F(select_text_test, a_new_list_replaces_the_old_and_long_items_are_cut) {
  call_select({"a", "b", "c", "d", "e"});
  current_page = page_main;
  h->tick();
  // Adding at index 0 starts a new list: the count drops to 1, item 1 is cleared, and the text is
  // cut to 24 characters.
  select_text_add(0, "A name far longer than twenty-four characters");
  EXPECT_EQ(select_count, 1);
  EXPECT_STREQ(select_items[0], "A name far longer than t");
  EXPECT_STREQ(select_items[1], "");
  // Beyond the 17 rows nothing is written.
  for (int i = 1; i < 20; ++i) select_text_add(i, "row");
  // The count follows the highest index added, even past the rows that get written.
  EXPECT_EQ(select_count, 20);
  EXPECT_STREQ(select_items[16], "row");
  enter(page_select_text);
  click_row(16);
  EXPECT_EQ(select_index, 16);
}

// ---------------------------------------------------------------------------

// A "QA Buttons" file of `count` small pictures, each of one colour.
void write_buttons_file(int count) {
  const int w = 8, hgt = 6;
  const uint32_t picture_bytes = 4 + w * hgt * 2;
  // The file begins with three 32-bit offsets, then a 16-bit count at p, count 32-bit picture
  // offsets, and the pictures. For 40 pictures of 100 bytes each, q = 12 + 2 + 160 + 4000 = 4174.
  const uint32_t p = 12, q = p + 2 + 4 * uint32_t(count) + picture_bytes * uint32_t(count);
  std::vector<uint8_t> data(q + 4, 0);
  put_le32(&data[0], p);
  put_le32(&data[4], q);
  put_le32(&data[8], q + 2);
  put_le16(&data[p], uint16_t(count));
  for (int k = 0; k < count; ++k) {
    const uint32_t at = p + 2 + 4 * uint32_t(count) + picture_bytes * uint32_t(k);
    put_le32(&data[p + 2 + 4 * k], at);
    put_le16(&data[at], w);
    put_le16(&data[at + 2], hgt);
    for (int i = 0; i < w * hgt; ++i) put_le16(&data[at + 4 + 2 * i], uint16_t(0x0010 + 0x0800 * k));
  }
  ASSERT_EQ(fs_write_file("QA Buttons", "", "Picture", "1.00", data.data(), uint32_t(data.size())), 0);
}

class select_button_test : public page_test {
 protected:
  void call_pick() {
    button_pick_return_page = page_main;
    // 999 is not a valid cell, so any pick shows up as a change.
    button_pick_index = 999;
    enter(page_select_button);
  }
  // Cells sit in 6 columns of 65 by 42 pixels from (180, 20). For example, cell 39 falls in column
  // 3, row 6.
  void click_cell(int k) { h->click(180 + 65 * (k % 6) + 4, 20 + 42 * (k / 6) + 3); }
};

TEST_F(select_button_test, a_file_of_40_pictures_gives_40_buttons) {
  write_buttons_file(40);
  call_pick();
  EXPECT_TRUE(drawn("Select Button"));
  EXPECT_EQ(button_pick_count, 40);
  EXPECT_EQ(h->pixel(180 + 65 * 3 + 2, 20 + 42 * 6 + 2), rgb_of(uint16_t(0x0010 + 0x0800 * 39)));

  click_cell(40);
  EXPECT_EQ(h->page(), page_select_button);
  EXPECT_EQ(button_pick_index, 999);

  click_cell(39);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(button_pick_index, 39);
}

TEST_F(select_button_test, the_shipped_buttons_are_counted_while_drawing) {
  const int n = layout_picture_count("QA Buttons");
  ASSERT_GT(n, 0);
  call_pick();
  // The page takes at most 78 buttons, however many pictures the file holds.
  EXPECT_EQ(button_pick_count, n < 78 ? n : 78);
  click_cell(button_pick_count - 1);
  EXPECT_EQ(button_pick_index, button_pick_count - 1);
}

TEST_F(select_button_test, without_buttons_file_only_exit_works) {
  const int16_t index = fs_find("QA Buttons");
  // Any shipped buttons file is deleted so that the page finds no pictures.
  if (index >= 0) {
    fs_run();
    ASSERT_EQ(fs_delete(index), 0);
    fs_run();
  }
  call_pick();
  EXPECT_EQ(button_pick_count, 0);
  click_cell(0);
  EXPECT_EQ(h->page(), page_select_button);
  // Here button 1 is Exit.
  click_on(button_pool[1]);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(button_pick_index, 999);  // Exit leaves the index as it was
}

}  // namespace
