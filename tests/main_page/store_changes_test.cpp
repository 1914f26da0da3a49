// The Main page after the store changed behind its back: a file deleted in
// a manager is offered no more (neither in the list nor in the selection
// "For the controller"), and the list that comes back after a transfer is
// the store's as it is now. Manage looks inactive where it does nothing.
#include "main_fixture.h"
#include "pages/picture_manager.h"

namespace main_test {
namespace {

void store_picture(const std::string& name) {
  const uint8_t data[4] = {1, 2, 3, 4};
  ASSERT_EQ(fs_write_file(name.c_str(), "", "Picture", "1.00", data, sizeof data), fs_ok);
}

// The Manage button's pixels as drawn now.
std::vector<uint32_t> manage_pixels() {
  const button_rec& b = *main_buttons[main_manage_button];
  std::vector<uint32_t> v;
  for (int y = b.y; y < b.y + b.height; ++y)
    for (int x = b.x; x < b.x + b.width; ++x) v.push_back(gfx_rgb_at(x, y));
  return v;
}

uint32_t darkest(const std::vector<uint32_t>& pixels) {
  uint32_t low = 255;
  for (uint32_t p : pixels)
    for (int shift : {0, 8, 16}) low = std::min(low, (p >> shift) & 0xFF);
  return low;
}

class store_changes_test : public main_page_test {
 protected:
  void SetUp() override {
    main_page_test::SetUp();
    // The connection test's file is stored as the server's own kind, in
    // no picture list.
    server.files["Internet Connection Test"].category = "Test";
    ASSERT_TRUE(settle());
  }
  bool drawn_since_clear(const std::string& text) const { return h->find_text(text) != nullptr; }
  int active_rows() const {
    int n = 0;
    for (const list_row& r : main_list_rows) n += r.active;
    return n;
  }
};

TEST_F(store_changes_test, a_file_deleted_in_a_manager_is_offered_no_more) {
  for (const char* name : {"Harbour~", "Sunset~", "Viaduct~"}) store_picture(name);
  click_button(main_store_pictures);
  click_row(0);
  click_row(1);
  ASSERT_EQ(selected(), (std::vector<std::string>{"Harbour~", "Sunset~"}));

  // Manage, delete Harbour~ in the Picture Manager, and back.
  click_button(main_manage_button);
  h->tick();
  ASSERT_EQ(h->page(), uint32_t(page_pictures));
  int row = -1;
  for (int r = 0; r < picture_row_count; ++r)
    if (picture_rows[r].used && std::string(picture_rows[r].name) == "Harbour~") row = r;
  ASSERT_GE(row, 0);
  click_on(picture_rows[row].delete_button);
  h->tick();
  ASSERT_EQ(h->page(), uint32_t(page_information));
  click_on(button_pool[2]);  // Yes
  h->tick(2);
  ASSERT_EQ(h->page(), uint32_t(page_pictures));
  ASSERT_EQ(fs_find("Harbour~"), -1);
  h->clear_texts();
  click_on(picture_buttons[2]);  // back to the Main page
  h->tick(2);
  ASSERT_EQ(h->page(), uint32_t(page_main));

  // The selection and the store list are the store's as it is now.
  EXPECT_EQ(selected(), std::vector<std::string>{"Sunset~"});
  EXPECT_EQ(list_kind, list_store_pictures);
  EXPECT_EQ(shown_rows(), (std::vector<std::string>{"Sunset~", "Viaduct~"}));
  EXPECT_FALSE(drawn_since_clear("Harbour~")) << "the deleted file is still shown";

  // A controller fetches the selection; when the transfer ends, the list
  // drawn again holds no file that is gone, and no row of one can be picked.
  controller_starts_transfer();
  h->tick(2);
  h->clear_texts();
  ASSERT_TRUE(tick_until([] { return transfer_active == 0; }, 400));
  EXPECT_FALSE(drawn_since_clear("Harbour~")) << "the list from before the delete came back";
  EXPECT_EQ(shown_rows(), (std::vector<std::string>{"Sunset~", "Viaduct~"}));
  EXPECT_EQ(active_rows(), 2);
  click_row(2);  // where the deleted file's line was
  EXPECT_EQ(selected(), std::vector<std::string>{"Sunset~"});
}

// Files picked from a server list are not in the store: coming back keeps
// them.
TEST_F(store_changes_test, a_server_selection_survives_a_visit_to_setup) {
  open_server_list(main_server_lights, "TW Light Effects List", {"Beacon", "Fire"});
  click_row(0);
  click_row(1);
  click_button(main_setup_button);
  ASSERT_EQ(h->page(), uint32_t(page_setup));
  current_page = page_main;
  h->tick(2);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Beacon", "Fire"}));
}

TEST_F(store_changes_test, manage_looks_inactive_where_it_does_nothing) {
  store_picture("Sunset~");
  click_button(main_store_pictures);
  const std::vector<uint32_t> active = manage_pixels();
  // Nothing listed, a server list, a category list: Manage opens nothing and
  // is drawn faded.
  struct step {
    const char* what;
    int button;
  } steps[] = {{"a server list", main_server_lights}, {"the categories", main_server_pictures}};
  serve("TW Light Effects List", names_data({"Beacon"}), "List");
  serve("TW Pictures Categories List", names_data({"Bridges"}), "List");
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    click_button(s.button);
    ASSERT_TRUE(settle());
    const std::vector<uint32_t> faded = manage_pixels();
    ASSERT_EQ(faded.size(), active.size());
    EXPECT_GT(darkest(faded), darkest(active) + 80) << "Manage is not drawn faded";
    for (size_t i = 0; i < faded.size(); ++i)
      ASSERT_GE(faded[i] & 0xFF, active[i] & 0xFF) << "a faded pixel darker than the button's own";
    click_button(main_manage_button);
    h->tick();
    EXPECT_EQ(h->page(), uint32_t(page_main));
  }
  // A store list again: Manage as it was.
  click_button(main_store_sounds);
  EXPECT_EQ(manage_pixels(), active);
  // And a fresh page (nothing listed) shows it faded from its first frame.
  click_button(main_setup_button);
  current_page = page_main;
  click_button(main_server_projects);  // a server list: the page forgets it when left
  click_button(main_setup_button);
  current_page = page_main;
  h->tick(2);
  EXPECT_EQ(list_kind, list_nothing);
  EXPECT_GT(darkest(manage_pixels()), darkest(active) + 80);
}

}  // namespace
}  // namespace main_test
