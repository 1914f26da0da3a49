// The mouse wheel and Page Up / Page Down over the lists of the Main page
// and the managers: each notch or key moves the list under the pointer as
// one press of its arrow button does, stops at either end as the arrows do,
// and a turn anywhere else moves nothing. Page Up and Page Down type no
// character on the keyboard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/input.h"
#include "page_fixture.h"
#include "pages/light_effect_manager.h"
#include "pages/main_page.h"
#include "pages/picture_manager.h"
#include "pages/sound_manager.h"
#include "storage/fs.h"

namespace {

class list_wheel_test : public page_test {
 protected:
  // `n` small files of a category, as the managers list them.
  static void store(int n, const char* category, const char* version, const char* prefix) {
    const uint8_t data[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
      const std::string name = prefix + std::to_string(100 + i) + "~";
      ASSERT_EQ(fs_write_file(name.c_str(), "", category, version, data, sizeof data), fs_ok);
    }
  }
  void wheel_over(const button_rec& b, int notches) { h->wheel(b.x + b.width / 2, b.y + b.height / 2, notches); }
  void key_over(const button_rec& b, uint32_t vk) {
    h->move(b.x + b.width / 2, b.y + b.height / 2);
    h->tick();
    h->key(vk);
    h->tick();
  }
};

// One list page by page: what each turn or key does to its page number.
struct step {
  enum { wheel, key, arrow } how;
  bool over_list;  // the pointer over the list (else over another widget)
  int amount;      // notches (positive up), or the key, or +1 / -1 for the arrows
  int page_after;
};

void walk(list_wheel_test& t, harness& h, const std::vector<step>& steps, const button_rec& list,
          const button_rec& elsewhere, const button_rec& next, const button_rec& previous,
          const std::function<int()>& page_now) {
  (void)t;
  for (size_t i = 0; i < steps.size(); ++i) {
    const step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    const button_rec& over = s.over_list ? list : elsewhere;
    switch (s.how) {
      case step::wheel: h.wheel(over.x + over.width / 2, over.y + over.height / 2, s.amount); break;
      case step::key:
        h.move(over.x + over.width / 2, over.y + over.height / 2);
        h.tick();
        h.key(uint32_t(s.amount));
        h.tick();
        break;
      case step::arrow: {
        const button_rec& b = s.amount > 0 ? next : previous;
        h.click(b.x + b.width / 2, b.y + b.height / 2);
        break;
      }
    }
    EXPECT_EQ(page_now(), s.page_after);
  }
}

// 40 files make three pages of 17 in each manager; the same walk in each.
const std::vector<step> manager_walk = {
    {step::wheel, true, -1, 1},              // down a notch: next page
    {step::wheel, true, -5, 2},              // five more: the last page, no further
    {step::arrow, true, +1, 2},              // the arrow agrees it is the last
    {step::wheel, true, 1, 1},               // up a notch
    {step::wheel, false, 1, 1},              // over another widget: nothing
    {step::key, true, int(vk_page_up), 0},   // Page Up over the list
    {step::key, true, int(vk_page_up), 0},   // and no further
    {step::key, false, int(vk_page_down), 0},  // Page Down away from the list: nothing
    {step::key, true, int(vk_page_down), 1},
    {step::wheel, true, 3, 0},
};

TEST_F(list_wheel_test, the_sound_manager_list) {
  store(40, "Sound", "2.00", "Sound ");
  sound_mode = 0;
  enter(page_sounds);
  walk(*this, *h, manager_walk, sound_buttons[2], sound_buttons[5], sound_buttons[3], sound_buttons[4],
       [] { return int(sound_list_page); });
  EXPECT_EQ(h->page(), page_sounds);
  // The list drawn is the page's: the first row of page 0.
  EXPECT_STREQ(sound_rows[0].name, "Sound 100~");
  wheel_over(sound_buttons[2], -2);
  EXPECT_STREQ(sound_rows[0].name, "Sound 134~");
}

TEST_F(list_wheel_test, the_picture_manager_list) {
  store(40, "Picture", "1.00", "Picture ");
  enter(page_pictures);
  walk(*this, *h, manager_walk, picture_buttons[1], picture_buttons[5], picture_buttons[3], picture_buttons[4],
       [] { return int(picture_list_page); });
  wheel_over(picture_buttons[1], -2);
  EXPECT_STREQ(picture_rows[0].name, "Picture 134~");
  EXPECT_EQ(h->page(), page_pictures);
}

TEST_F(list_wheel_test, the_light_effect_manager_list) {
  store(40, "Light Effect", "2.00", "Lights ");
  enter(page_light_effects);
  // Buttons of its layout: 2 the list, 3 next, 4 previous, 6 the name box.
  walk(*this, *h, manager_walk, button_pool[2], button_pool[6], button_pool[3], button_pool[4],
       [] { return int(light_list_page); });
  wheel_over(button_pool[2], -2);
  EXPECT_STREQ(light_rows[0].name, "Lights 134~");
  EXPECT_EQ(h->page(), page_light_effects);
}

// The Main page's list of stored pictures: 30 names, 12 a screen.
TEST_F(list_wheel_test, the_main_page_list) {
  store(30, "Picture", "1.00", "Picture ");
  enter(page_main);
  click_on(*main_buttons[main_store_pictures]);
  ASSERT_EQ(list_count, 30);
  ASSERT_EQ(list_scroll, 0);
  const std::vector<step> steps = {
      {step::wheel, true, -1, 1},
      {step::wheel, true, -4, 2},   // 30 names: screens 0, 1 and 2
      {step::arrow, true, +1, 2},
      {step::wheel, false, -1, 2},  // over the selection: nothing
      {step::wheel, true, 1, 1},
      {step::key, true, int(vk_page_up), 0},
      {step::key, false, int(vk_page_down), 0},
      {step::key, true, int(vk_page_down), 1},
  };
  walk(*this, *h, steps, *main_buttons[main_list_panel], *main_buttons[main_selection_panel],
       *main_buttons[main_list_down], *main_buttons[main_list_up], [] { return int(list_scroll); });
  EXPECT_STREQ(main_list_rows[0].text, "Picture 112~");
  EXPECT_EQ(h->page(), page_main);
}

// On a keyboard page Page Up and Page Down type nothing (as characters they
// would be "!" and a double quote); typing goes on as before.
TEST_F(list_wheel_test, page_keys_type_nothing_on_the_keyboard) {
  std::strcpy(kb_title, "Project Name");
  kb_min_length = 1;
  kb_max_length = 20;
  kb_return_page = page_main;
  kb_pending = true;
  kb_result = 0;
  enter(page_keyboard);
  type("ab");
  h->key(vk_page_up);
  h->key(vk_page_down);
  h->tick();
  type("c");
  EXPECT_STREQ(kb_text, "abc");
}

}  // namespace
