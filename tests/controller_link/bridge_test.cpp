// The serial bridge, run for real through the dynamic loader against the
// bridge's test double: loading and its messages, the opening sequence,
// frames assembled from what is queued, replies framed with their count,
// unplugging, and the bridge's place among the transports.
#include "link_fixture.h"
#include "support/build_paths.h"

namespace {

class bridge_test : public link_test {
 protected:
  void SetUp() override {
    link_test::SetUp();
    store("Blue Engine~", pattern(3000, 1));
    select({"Blue Engine~"});
    use_library(qa_tool_fake_d2xx);
  }

  void use_library(const char* path) { std::snprintf(settings.d2xx_path, sizeof settings.d2xx_path, "%s", path); }

  // Loads the double as the assistant does, with the option on.
  void load() {
    ftdi_usb.LoadDriver();
    ASSERT_EQ(ftdi_usb.loaded, 1u);
    bridge_option_on = true;
  }

  fake_bridge bridge{qa_tool_fake_d2xx};
};

TEST_F(bridge_test, the_library_is_loaded_and_its_entry_points_found) {
  ASSERT_TRUE(bridge.ready());
  ftdi_usb.LoadDriver();
  EXPECT_EQ(ftdi_usb.loaded, 1u);
  EXPECT_TRUE(messages().empty());
  EXPECT_NE(ftdi_usb.FT_OpenEx, nullptr);
  EXPECT_NE(ftdi_usb.FT_Close, nullptr);
  // Loading again (the option switched on once more) keeps it loaded.
  ftdi_usb.LoadDriver();
  EXPECT_EQ(ftdi_usb.loaded, 1u);
  EXPECT_EQ(bridge.take_log(), "") << "FT_OpenEx and FT_Close are never called";
}

// A whole session with the bridge, logged from the load to the last write:
// connecting, reading, unplugging, plugging in again and writing never
// opens a bridge by its serial number (FT_OpenEx) nor closes one (FT_Close).
TEST_F(bridge_test, a_whole_session_polls_writes_and_never_opens_by_serial_nor_closes) {
  std::string log = bridge.take_log();
  load();
  poll(52);
  ASSERT_EQ(link_connected, 1);
  const bytes ping_frame = cat({{0x03, 0x00}, packet({0x11})});
  bridge.send(ping_frame.data(), int(ping_frame.size()));
  EXPECT_EQ(ftdi_usb.Poll(), int(ping_frame.size())) << "the frame's count plus its count byte";
  log += " " + bridge.take_log();

  // Unplugged: nothing is read, the bridge counts as closed.
  bridge.set_devices(0);
  bridge.send(ping_frame.data(), int(ping_frame.size()));
  EXPECT_EQ(ftdi_usb.Poll(), 0);
  EXPECT_EQ(ftdi_usb.open, 0u);
  EXPECT_EQ(ftdi_usb.device_count, 0);
  log += " " + bridge.take_log();

  // Plugged in again: the next poll opens it anew (which purges what had
  // queued), and frames are read again.
  bridge.set_devices(1);
  EXPECT_EQ(ftdi_usb.Poll(), 0);
  EXPECT_EQ(ftdi_usb.open, 1u);
  const std::string reopened = bridge.take_log();
  EXPECT_NE(reopened.find("FT_Open(0) FT_ResetDevice FT_Purge(2) FT_Purge(1)"), std::string::npos) << reopened;
  log += " " + reopened;
  bridge.send(ping_frame.data(), int(ping_frame.size()));
  EXPECT_EQ(ftdi_usb.Poll(), int(ping_frame.size()));

  // Writes go out whole; a failing or short one answers 0.
  uint8_t drop[512];
  bridge.take_written(drop, sizeof drop);
  const uint8_t frame[] = {0x03, 0x01, 0x02, 0x03};
  EXPECT_EQ(ftdi_usb.Write(frame, 4), 1);
  uint8_t written[16] = {};
  EXPECT_EQ(bridge.take_written(written, sizeof written), 4);
  EXPECT_EQ(bytes(written, written + 4), bytes(frame, frame + 4));
  bridge.fail("FT_Write", 1);
  EXPECT_EQ(ftdi_usb.Write(frame, 4), 0);
  EXPECT_EQ(ftdi_usb.Write(nullptr, 4), 0);
  log += " " + bridge.take_log();

  EXPECT_NE(log.find("FT_Open(0)"), std::string::npos) << "the log covers the session: " << log;
  EXPECT_EQ(log.find("FT_OpenEx"), std::string::npos) << log;
  EXPECT_EQ(log.find("FT_Close"), std::string::npos) << log;
}

TEST_F(bridge_test, a_library_that_cannot_be_loaded_is_passed_over_in_silence) {
  use_library("/nonexistent/libftd2xx.so");
  ftdi_usb.LoadDriver();
  EXPECT_EQ(ftdi_usb.loaded, 0u);
  EXPECT_TRUE(messages().empty());
  bridge_option_on = true;
  EXPECT_EQ(ftdi_usb.Poll(), 0);
  poll(52);
  EXPECT_EQ(link_connected, 0);
}

TEST_F(bridge_test, a_missing_entry_point_is_named_and_the_driver_stays_unloaded) {
  struct row {
    const char* path;
    const char* message;
  } rows[] = {
      {qa_tool_fake_d2xx_without_FT_Write, "Message: Error: Can't Find FT_Write"},
      {qa_tool_fake_d2xx_without_FT_Purge, "Message: Error: Can't Find FT_Purge"},
      {qa_tool_fake_d2xx_without_FT_GetQueueStatus, "Message: Error: Can't Find FT_GetQueueStatus"},
      {qa_tool_fake_d2xx_without_FT_SetDataCharacteristics, "Message: Error: Can't Find FT_SetDataCharacteristics"},
  };
  for (const row& r : rows) {
    ftdi_usb.Reset();
    headless_clear_messages();
    use_library(r.path);
    ftdi_usb.LoadDriver();
    EXPECT_EQ(ftdi_usb.loaded, 0u) << r.path;
    EXPECT_EQ(messages(), std::vector<std::string>{r.message});
    // The bridge is never offered.
    bridge_option_on = true;
    EXPECT_EQ(ftdi_usb.Poll(), 0);
    EXPECT_EQ(ftdi_usb.device_count, 0);
  }
}

TEST_F(bridge_test, a_wrapper_without_its_entry_point_says_so_once_and_fails) {
  use_library(qa_tool_fake_d2xx_without_FT_Purge);
  fake_bridge purgeless(qa_tool_fake_d2xx_without_FT_Purge);
  ftdi_usb.LoadDriver();
  headless_clear_messages();
  // The entry points before FT_Purge were found; opening stops at it.
  EXPECT_EQ(ftdi_usb.Open(), 0);
  EXPECT_EQ(purgeless.take_log(), "FT_Open(0) FT_ResetDevice");
  EXPECT_EQ(messages(), std::vector<std::string>{"Message: FT_Purge is not valid!"});
  EXPECT_EQ(ftdi_usb.ft_purge(ft_purge_rx), ft_missing);
  EXPECT_EQ(ftdi_usb.ft_set_timeouts(1, 1), ft_missing);
  EXPECT_EQ(ftdi_usb.ft_set_baud_rate(9600), ft_missing);
  EXPECT_EQ(ftdi_usb.ft_set_data_characteristics(8, 0, 0), ft_missing);
  uint32_t got = 0;
  uint8_t buffer[4];
  EXPECT_EQ(ftdi_usb.ft_read(buffer, 4, got), ft_ok) << "FT_Read was found";
  EXPECT_EQ(messages().size(), 1u) << "one message, whatever fails after it";
  // Once the flag is cleared (the Setup page does it before each load), the
  // next missing entry point is named again.
  ftdi_usb.message_shown = 0;
  EXPECT_EQ(ftdi_usb.ft_set_baud_rate(9600), ft_missing);
  EXPECT_EQ(messages().back(), "Message: FT_SetBaudRate is not valid!");

  // Write answers 0 when FT_Write is missing.
  ftdi_usb.Reset();
  headless_clear_messages();
  use_library(qa_tool_fake_d2xx_without_FT_Write);
  ftdi_usb.LoadDriver();
  headless_clear_messages();
  const uint8_t frame[] = {1, 0};
  EXPECT_EQ(ftdi_usb.Write(frame, 2), 0);
  EXPECT_EQ(messages(), std::vector<std::string>{"Message: FT_Write is not valid!"});
}

TEST_F(bridge_test, the_bridge_is_opened_at_57600_8n1_and_a_failure_ends_the_sequence) {
  load();
  EXPECT_EQ(ftdi_usb.Open(), 1);
  EXPECT_EQ(bridge.take_log(),
            "FT_Open(0) FT_ResetDevice FT_Purge(2) FT_Purge(1) FT_SetBaudRate(57600) "
            "FT_SetDataCharacteristics(8,0,0) FT_SetTimeouts(5000,5000)");
  struct row {
    const char* failing;
    const char* log;
  } rows[] = {
      {"FT_Open", "FT_Open(0)"},
      {"FT_ResetDevice", "FT_Open(0) FT_ResetDevice"},
      {"FT_Purge", "FT_Open(0) FT_ResetDevice FT_Purge(2)"},
      {"FT_SetBaudRate", "FT_Open(0) FT_ResetDevice FT_Purge(2) FT_Purge(1) FT_SetBaudRate(57600)"},
      {"FT_SetTimeouts",
       "FT_Open(0) FT_ResetDevice FT_Purge(2) FT_Purge(1) FT_SetBaudRate(57600) FT_SetDataCharacteristics(8,0,0) "
       "FT_SetTimeouts(5000,5000)"},
  };
  for (const row& r : rows) {
    bridge.fail(r.failing, 1);
    EXPECT_EQ(ftdi_usb.Open(), 0) << r.failing;
    EXPECT_EQ(bridge.take_log(), r.log);
  }
}

TEST_F(bridge_test, frames_are_assembled_from_the_queued_bytes) {
  load();
  poll(1);  // the first poll opens the bridge, which purges what was queued
  // A frame whose count byte is 5 is whole after 6 bytes; the handler gets
  // bytes 2 to 5: here a 20 for file 0.
  const bytes request = packet(cat({{0x14}, le16_bytes(0)}));
  ASSERT_EQ(request.size(), 4u);
  const uint32_t length = uint32_t(stored_file("Blue Engine~").size());
  bridge.send(cat({{0x05, 0xEE}, request}).data(), 6);
  poll(1);
  EXPECT_EQ(packet_count, 1);
  EXPECT_EQ(ftdi_usb.frame_length, 6);
  EXPECT_EQ(bridge.take_reply(), packet(cat({{0x01}, le32_bytes(length)}))) << "[total][packet] goes back";

  // A frame spread over several polls.
  const bytes frame = cat({{0x03, 0x00}, packet({0x11})});
  bridge.send(frame.data(), 2);
  poll(1);
  EXPECT_EQ(packet_count, 1);
  bridge.send(frame.data() + 2, 2);
  poll(1);
  EXPECT_EQ(packet_count, 2);
  EXPECT_EQ(bridge.take_reply(), bytes{0x00});

  // Two frames in one read: the second is lost.
  const bytes two = cat({frame, frame});
  bridge.send(two.data(), int(two.size()));
  poll(3);
  EXPECT_EQ(packet_count, 3);

  // Frames shorter than 3 bytes carry no packet.
  const uint8_t shorts[] = {0x00, 0x01, 0x20};
  bridge.send(shorts, 3);
  poll(3);
  EXPECT_EQ(packet_count, 3);
  bool none = false;
  bridge.take_reply();
  bridge.take_reply(&none);
  EXPECT_TRUE(none);

  // At most 256 bytes are read per tick: a frame of 256 bytes and a ping
  // behind it take two ticks.
  bytes big = {0xFF, 0x00};
  bytes long_packet = packet(bytes(253, 0x20));  // 254 bytes: command 32 and filler
  big.insert(big.end(), long_packet.begin(), long_packet.end());
  ASSERT_EQ(big.size(), 256u);
  bridge.send(big.data(), int(big.size()));
  bridge.request(packet({0x11}).data(), 2);
  poll(1);
  EXPECT_EQ(packet_count, 4);
  EXPECT_EQ(bridge.take_reply(), packet({0x01}));
  poll(1);
  EXPECT_EQ(packet_count, 5);
  EXPECT_EQ(bridge.take_reply(), bytes{0x00});
  EXPECT_TRUE(messages().empty());
}

TEST_F(bridge_test, a_short_read_is_reported_and_its_bytes_still_used) {
  load();
  poll(1);
  bridge.controller_sends(packet({0x11}));
  bridge.short_read(2);
  poll(1);
  EXPECT_EQ(messages(), std::vector<std::string>{"Message: ERROR - \tBytesReceived != BytesRead\n"});
  EXPECT_EQ(packet_count, 0);
  poll(1);
  EXPECT_EQ(packet_count, 1) << "the two bytes read first begin the frame";
  EXPECT_EQ(bridge.take_reply(), bytes{0x00});
}

TEST_F(bridge_test, counted_bridges_connect_and_an_unplug_disconnects) {
  load();
  poll(52);
  EXPECT_EQ(link_connected, 1);
  EXPECT_EQ(link_transport, link_transport_bridge);
  EXPECT_EQ(link_status_shown, 1);
  EXPECT_EQ(ftdi_usb.open, 1u);
  EXPECT_NE(bridge.take_log().find("FT_Open(0)"), std::string::npos) << "opened by the first poll";

  bridge.set_devices(0);
  poll(1);
  EXPECT_EQ(ftdi_usb.open, 0u);
  EXPECT_EQ(ftdi_usb.device_count, 0);
  EXPECT_EQ(link_connected, 1) << "until the next attempt";
  poll(50);
  EXPECT_EQ(link_connected, 0);
  EXPECT_EQ(link_status_shown, 0);

  // Plugged in again: opened anew and counted at the next attempt.
  bridge.take_log();
  bridge.set_devices(2);
  poll(1);
  EXPECT_EQ(bridge.take_log().substr(0, 10), "FT_Open(0)");
  poll(50);
  EXPECT_EQ(link_connected, 2);
  bridge.controller_sends(packet({0x20}));
  poll(1);
  EXPECT_EQ(bridge.take_reply(), packet({0x01}));
}

TEST_F(bridge_test, a_failed_queue_status_reopens_the_bridge) {
  load();
  poll(1);
  bridge.take_log();
  bridge.fail("FT_GetQueueStatus", 1);
  bridge.controller_sends(packet({0x11}));
  poll(1);
  EXPECT_EQ(bridge.take_log(),
            "FT_Open(0) FT_ResetDevice FT_Purge(2) FT_Purge(1) FT_SetBaudRate(57600) "
            "FT_SetDataCharacteristics(8,0,0) FT_SetTimeouts(5000,5000)");
  EXPECT_EQ(packet_count, 0) << "the re-open purged what was queued";
}

TEST_F(bridge_test, the_bridge_comes_after_hid_and_the_simulator) {
  load();
  processes().simulator = 31;
  poll(52);
  EXPECT_EQ(link_transport, link_transport_sim) << "the simulator is preferred";
  EXPECT_EQ(link_connected, 1);

  // A failed count (-1) is "not connected": the other transports are still
  // looked for at the next attempt.
  link_reset();
  processes().simulator = 0;
  bridge.set_devices(-1);
  poll(52);
  EXPECT_EQ(ftdi_usb.device_count, -1);
  EXPECT_EQ(link_connected, -1);
  EXPECT_EQ(link_status_shown, -1);
  processes().simulator = 32;
  const int finds = processes().finds;
  poll(51);
  EXPECT_EQ(processes().finds, finds + 1);
  EXPECT_EQ(link_connected, 1);
  EXPECT_EQ(link_transport, link_transport_sim);
}

TEST_F(bridge_test, switching_the_option_off_keeps_a_counted_bridge) {
  load();
  poll(52);
  ASSERT_EQ(link_connected, 1);
  bridge_option_on = false;
  processes().simulator = 40;
  const int enumerations = hid_bench().enumerations;
  const int finds = processes().finds;
  poll(102);
  EXPECT_EQ(link_connected, 1);
  EXPECT_EQ(link_transport, link_transport_bridge);
  EXPECT_EQ(hid_bench().enumerations, enumerations) << "no HID search while the bridge counts as connected";
  EXPECT_EQ(processes().finds, finds);
  // Nothing is read from the bridge while the option is off.
  bridge.controller_sends(packet({0x11}));
  poll(1);
  EXPECT_EQ(packet_count, 0);
  bridge_option_on = true;
  poll(1);
  EXPECT_EQ(packet_count, 1);
}

}  // namespace
