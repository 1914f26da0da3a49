// The serial bridge's driver is loaded at the first tick when the stored
// setup asks for the older drivers, and by the Setup page each time the
// option is switched on; both run through the dynamic loader against the
// bridge's test double.
#include "link_fixture.h"
#include "pages/page_fixture.h"
#include "support/build_paths.h"

namespace {

enum { b_exit = 1, b_switch, b_driver };

class bridge_load_test : public page_test {
 protected:
  void use_library(const char* path) { std::snprintf(settings.d2xx_path, sizeof settings.d2xx_path, "%s", path); }

  // The setup record stored with the option as given, then a restart: the
  // start-up reads it, the first tick acts on it.
  void restart_with_option(uint8_t on) {
    setup_record.older_usb_drivers = on;
    ASSERT_EQ(setup_save(), 0);
    h->restart();
    ASSERT_EQ(setup_record.older_usb_drivers, on);
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const plat_message_record& m : h->messages()) out.push_back(m.text);
    return out;
  }
};

TEST_F(bridge_load_test, the_first_tick_loads_the_driver_only_when_the_setup_asks) {
  fake_bridge bridge(qa_tool_fake_d2xx);
  ASSERT_TRUE(bridge.ready());
  use_library(qa_tool_fake_d2xx);
  for (uint8_t on : {1, 0, 1}) {
    restart_with_option(on);
    EXPECT_EQ(ftdi_usb.loaded, 0u) << "nothing is loaded before the first tick";
    h->tick();
    EXPECT_EQ(ftdi_usb.loaded, on) << "option " << int(on);
    // Loaded, the bridge is read from the next tick on: a request behind it
    // is answered.
    bridge.take_reply();
    bridge.controller_sends(packet({0x20}));
    h->tick(2);
    bool none = false;
    const bytes reply = bridge.take_reply(&none);
    EXPECT_EQ(none, on == 0);
    if (on) {
      EXPECT_EQ(reply, packet({0x01}));
    }
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(bridge_load_test, the_first_tick_clears_the_message_flag_before_loading) {
  use_library(qa_tool_fake_d2xx_without_FT_GetQueueStatus);
  restart_with_option(1);
  ftdi_usb.message_shown = 1;
  h->tick();
  EXPECT_EQ(messages(), std::vector<std::string>{"Error: Can't Find FT_GetQueueStatus"});
  EXPECT_EQ(ftdi_usb.loaded, 0u);
  EXPECT_EQ(ftdi_usb.message_shown, 0u);
  // Later ticks do not load again.
  h->tick(60);
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(bridge_load_test, switching_the_option_on_in_setup_loads_the_driver_each_time) {
  use_library(qa_tool_fake_d2xx_without_FT_Purge);
  enter(page_setup);
  ftdi_usb.message_shown = 1;
  click_on(button_pool[b_driver]);
  EXPECT_EQ(setup_record.older_usb_drivers, 1);
  EXPECT_EQ(messages(), std::vector<std::string>{"Error: Can't Find FT_Purge"});
  EXPECT_EQ(ftdi_usb.message_shown, 0u) << "cleared before the load";
  h->tick(2);
  EXPECT_FALSE(drawn("Serial USB Driver Loaded"));

  // Off and on again with a whole library: loaded, and the page says so.
  use_library(qa_tool_fake_d2xx);
  click_on(button_pool[b_driver]);
  EXPECT_EQ(setup_record.older_usb_drivers, 0);
  EXPECT_EQ(ftdi_usb.loaded, 0u);
  click_on(button_pool[b_driver]);
  EXPECT_EQ(ftdi_usb.loaded, 1u);
  h->tick(2);
  EXPECT_TRUE(drawn("Serial USB Driver Loaded"));
  // Switched off, the library stays loaded for the rest of the run.
  click_on(button_pool[b_driver]);
  EXPECT_EQ(ftdi_usb.loaded, 1u);
  EXPECT_EQ(messages().size(), 1u);
}

}  // namespace
