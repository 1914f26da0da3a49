// The command handler: every request gets exactly one reply with its
// checksum; files are read as they lie in the store and written beside what
// is there; fields are read only from the bytes that arrived.
#include "link_fixture.h"

namespace {

class handler_test : public link_test {
 protected:
  void SetUp() override {
    link_test::SetUp();
    store("Blue Engine~", pattern(3000, 1));
    store("Red Wagon~", pattern(10, 2));
    select({"Blue Engine~", "Red Wagon~", "Not Stored"});
    list_source = 0;
    // Replies go to the simulator link, which is not open here: the tap
    // sees them, nothing else does.
    link_transport = link_transport_sim;
  }
};

TEST_F(handler_test, replies_to_the_fixed_requests) {
  struct row {
    const char* what;
    bytes request;
    bytes reply;  // with its checksum
  } rows[] = {
      {"17 gets only the checksum 0", packet({0x11}), {0x00}},
      {"a wrong checksum", {0x11, 0x12}, {0x00, 0x08, 0x08}},
      {"a wrong checksum on a long packet", {0x15, 1, 2, 3, 4, 5, 6, 7, 8, 0}, {0x00, 0x08, 0x08}},
      {"no bytes at all", {}, {0x00, 0x08, 0x08}},
      {"a packet of only its checksum", {0x00}, {0x00, 0x00}},
      {"32", packet({0x20}), {0x01, 0x01}},
      {"code 0", packet({0x00, 0x05}), {0x00, 0x00}},
      {"code 16", packet({0x10}), {0x00, 0x00}},
      {"code 24", packet({0x18}), {0x00, 0x00}},
      {"code 31", packet({0x1F}), {0x00, 0x00}},
      {"code 33", packet({0x21}), {0x00, 0x00}},
      {"code 40", packet({0x28}), {0x00, 0x00}},
      {"code 43", packet({0x2B}), {0x00, 0x00}},
      {"code 255", packet({0xFF}), {0x00, 0x00}},
  };
  for (const row& r : rows) EXPECT_EQ(ask(r.request), r.reply) << r.what;
  EXPECT_EQ(packet_count, std::size(rows));
}

TEST_F(handler_test, fields_are_read_only_from_what_arrived) {
  const uint32_t outstanding = 5000;
  struct row {
    const char* what;
    bytes content;
  } rows[] = {
      {"18 with a name cut before its terminator", {0x12, 'B', 'l', 'u', 'e'}},
      {"18 without a name", {0x12}},
      {"20 without its index", {0x14}},
      {"20 with half an index", {0x14, 0x00}},
      {"21 without its count", {0x15, 0, 0, 0, 0, 0, 0, 10}},
      {"21 with nothing", {0x15}},
      {"22 without the whole length", {0x16, 0x10, 0x00, 0x00}},
      {"23 without a count", {0x17}},
      {"23 whose count exceeds the bytes that came", {0x17, 5, 1, 2, 3}},
      {"41 without any identification", {0x29}},
      {"41 whose last text has no terminator", cat({{0x29}, text_bytes("Ctl"), text_bytes("1"), text_bytes("ZQV1"), {'2', '.', '0'}})},
      {"41 with three texts", cat({{0x29}, text_bytes("Ctl"), text_bytes("1"), text_bytes("ZQV1")})},
  };
  for (const row& r : rows) {
    bytes_outstanding = outstanding;
    transfer_active = 0;
    // The checksum byte must not be taken for a field either.
    EXPECT_EQ(ask(packet(r.content)), bytes({0x00, 0x00})) << r.what;
    EXPECT_EQ(bytes_outstanding, outstanding) << r.what;
    EXPECT_EQ(transfer_active, 0) << r.what;
  }
  // Nothing was opened in the store by the refused 22, and the refused 23
  // appended nothing: a new file can be started and completed.
  const bytes file = file_with_header("After~", pattern(20, 3));
  EXPECT_EQ(ask(packet(cat({{0x16}, le32_bytes(uint32_t(file.size()))}))), bytes({0x01, 0x01}));
  EXPECT_EQ(ask(packet(cat({{0x17, uint8_t(file.size())}, file}))), bytes({0x01, 0x01}));
  EXPECT_EQ(stored_file("After~"), file);
}

TEST_F(handler_test, finds_a_selected_name) {
  struct row {
    bytes name_field;
    bytes reply;
  } rows[] = {
      {text_bytes("Red Wagon~"), {0x01, 0x01, 0x00, 0x02}},
      {text_bytes("Blue Engine~"), {0x01, 0x00, 0x00, 0x01}},
      {text_bytes("Green Coach~"), {0x00, 0x00}},
      {text_bytes("Red"), {0x00, 0x00}},
      {text_bytes(""), {0x00, 0x00}},
  };
  for (const row& r : rows) EXPECT_EQ(ask(packet(cat({{0x12}, r.name_field}))), r.reply);
  // Only the first selection_count entries are looked at.
  selection_count = 1;
  EXPECT_EQ(ask(packet(cat({{0x12}, text_bytes("Red Wagon~")}))), bytes({0x00, 0x00}));
  // 32 characters without a terminator compare over 32 characters.
  select({"0123456789012345678901234567890"});
  const bytes long_name = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', '5',
                           '6', '7', '8', '9', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'X'};
  EXPECT_EQ(ask(packet(cat({{0x12}, long_name}))), bytes({0x00, 0x00}));
  EXPECT_EQ(ask(packet(cat({{0x12}, text_bytes("0123456789012345678901234567890")}))),
            bytes({0x01, 0x00, 0x00, 0x01}));
}

TEST_F(handler_test, lengths_and_bytes_come_from_the_store_header_included) {
  const bytes blue = stored_file("Blue Engine~");
  ASSERT_GT(blue.size(), 3000u);
  const uint32_t blue_length = uint32_t(blue.size());
  // 20: the length of the stored file, header included.
  bytes r = ask(packet(cat({{0x14}, le16_bytes(0)})));
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], 0x01);
  EXPECT_EQ(uint32_t(r[1] | r[2] << 8 | r[3] << 16 | r[4] << 24), blue_length);
  EXPECT_EQ(ask(packet(cat({{0x14}, le16_bytes(2)}))), bytes({0x00, 0x00})) << "selected, not stored";
  EXPECT_EQ(ask(packet(cat({{0x14}, le16_bytes(8)}))), bytes({0x00, 0x00})) << "only 8 entries";

  // 21 in pieces of every size up to 253 gives back the stored bytes.
  bytes got;
  for (uint32_t offset = 0, piece = 1; offset < blue_length; offset += piece, piece = piece % 253 + 1) {
    const uint16_t n = uint16_t(std::min<uint32_t>(piece, blue_length - offset));
    r = ask(packet(cat({{0x15}, le16_bytes(0), le32_bytes(offset), le16_bytes(n)})));
    ASSERT_EQ(r.size(), size_t(n) + 2);
    ASSERT_EQ(r[0], 0x01);
    uint8_t s = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i) s = uint8_t(s + r[i]);
    ASSERT_EQ(r.back(), s) << "the reply's checksum";
    got.insert(got.end(), r.begin() + 1, r.end() - 1);
  }
  EXPECT_EQ(got, blue);
  // The largest read: 253 bytes fill the reply buffer with [0x01] and the sum.
  EXPECT_EQ(ask(packet(cat({{0x15}, le16_bytes(0), le32_bytes(0), le16_bytes(253)}))).size(), 255u);
  EXPECT_EQ(ask(packet(cat({{0x15}, le16_bytes(0), le32_bytes(0), le16_bytes(254)}))), bytes({0x00, 0x00}));
  EXPECT_EQ(ask(packet(cat({{0x15}, le16_bytes(2), le32_bytes(0), le16_bytes(4)}))), bytes({0x00, 0x00}));
  EXPECT_EQ(ask(packet(cat({{0x15}, le16_bytes(9), le32_bytes(0), le16_bytes(4)}))), bytes({0x00, 0x00}));
  EXPECT_TRUE(messages().empty());
}

TEST_F(handler_test, reads_count_against_the_outstanding_bytes) {
  struct row {
    uint32_t before;
    uint16_t file;
    uint16_t count;
    uint32_t after;
    bytes reply_start;
  } rows[] = {
      {100, 0, 0, 100, {0x01, 0x01}},     // count 0: [0x01] and nothing changes
      {100, 0, 30, 70, {0x01}},
      {20, 0, 30, 0, {0x01}},             // never below 0
      {0, 0, 30, 0, {0x01}},
      {100, 2, 30, 70, {0x00, 0x00}},     // counted even when the file is not stored
      {100, 0, 254, 0, {0x00, 0x00}},     // and when the count is too large
  };
  for (const row& r : rows) {
    bytes_outstanding = r.before;
    const bytes reply = ask(packet(cat({{0x15}, le16_bytes(r.file), le32_bytes(0), le16_bytes(r.count)})));
    EXPECT_EQ(bytes_outstanding, r.after) << r.before << " less " << r.count;
    ASSERT_GE(reply.size(), r.reply_start.size());
    EXPECT_EQ(bytes(reply.begin(), reply.begin() + long(r.reply_start.size())), r.reply_start);
  }
}

TEST_F(handler_test, server_source_reads_the_transfer_list) {
  list_source = 1;
  std::snprintf(transfer_list[12].name, sizeof transfer_list[12].name, "Red Wagon~");
  const bytes red = stored_file("Red Wagon~");
  bytes r = ask(packet(cat({{0x14}, le16_bytes(12)})));
  EXPECT_EQ(r, packet(cat({{0x01}, le32_bytes(uint32_t(red.size()))})));
  r = ask(packet(cat({{0x15}, le16_bytes(12), le32_bytes(0), le16_bytes(uint16_t(red.size()))})));
  EXPECT_EQ(r, packet(cat({{0x01}, red})));
  EXPECT_EQ(ask(packet(cat({{0x14}, le16_bytes(32)}))), bytes({0x00, 0x00}));
  EXPECT_EQ(ask(packet(cat({{0x14}, le16_bytes(0)}))), bytes({0x00, 0x00})) << "record 0 is empty";
  // 19 uses files_ready as the fetcher left it.
  files_ready = 7;
  EXPECT_EQ(ask(packet({0x13})), packet({0x01, 0x07, 0x00}));
}

TEST_F(handler_test, start_of_a_transfer_reads_the_controller_revision) {
  struct row {
    const char* kind;
    const char* revision;
    const char* expected;
  } rows[] = {
      {"ZQV1.0", "1.2c", "1.2"},  {"ZQV1.0", "1.2", "1.2"},    {"ZQV1.0", "2.01b", "2.01"},
      {"ZQV1.0", "2.01", "2.01"}, {"ZQV", "10.5", "10.5"},     {"ABC1.0", "1.2c", ""},
      {"ZQ", "1.2", ""},          {"zqv1.0", "1.2", ""},       {"ZQV1.0", "", ""},
      {"ZQV1.0", "12345678", "12345"}, {"ZQV1.0", "1.b", "1.b"}, {"ZQV1.0", "1.2c5", "1.2c5"},
  };
  list_source = 1;
  list_kind = 4;
  for (const row& r : rows) {
    std::snprintf(controller_revision, sizeof controller_revision, "old");
    list_ready = 1;
    files_ready = 3;
    transfer_total = 99;
    fetch_requests = 0;
    transfer_active = 0;
    const bytes hello = cat({{0x29}, text_bytes("Quorvan PX-5b"), text_bytes("0001"), text_bytes(r.kind),
                             text_bytes(r.revision)});
    EXPECT_EQ(ask(packet(hello)), bytes({0x01, 0x01}));
    EXPECT_STREQ(controller_revision, r.expected) << r.kind << " " << r.revision;
    EXPECT_EQ(transfer_active, 1);
    EXPECT_EQ(list_ready, 0);
    EXPECT_EQ(files_ready, 0);
    EXPECT_EQ(transfer_total, 0u);
    EXPECT_EQ(fetch_requests, fetch_transfer_files);
  }
  // Product programs ask for the update list instead.
  list_kind = 11;
  fetch_requests = fetch_list_file;
  select({"PX-5b Rev2.01"});
  ask(packet(cat({{0x29}, text_bytes("C"), text_bytes("1"), text_bytes("ZQV1"), text_bytes("2.01")})));
  EXPECT_EQ(fetch_requests, fetch_list_file | fetch_update_list);
  EXPECT_STREQ(transfer_list[0].name, "TW PX-5b Update List");
}

TEST_F(handler_test, start_from_the_store_marks_the_selection_present) {
  std::snprintf(controller_revision, sizeof controller_revision, "1.0");
  ask(packet(cat({{0x29}, text_bytes("C"), text_bytes("1"), text_bytes("XYZ"), text_bytes("9.9")})));
  EXPECT_EQ(transfer_active, 1);
  EXPECT_STREQ(controller_revision, "1.0") << "the store source leaves the revision alone";
  EXPECT_EQ(fetch_requests, 0);
  EXPECT_STREQ(transfer_list[1].name, "Red Wagon~");
  EXPECT_EQ(transfer_list[1].present, 1);
  EXPECT_EQ(ask(packet({0x13})), packet({0x01, 0x03, 0x00}));
}

TEST_F(handler_test, summary_of_a_transfer) {
  const uint32_t total = uint32_t(stored_file("Blue Engine~").size() + stored_file("Red Wagon~").size());
  // Store source: every selected file that is stored counts.
  EXPECT_EQ(ask(packet({0x2A})), packet(cat({{0x01, 0x02}, le16_bytes(3), le32_bytes(total)})));
  EXPECT_EQ(bytes_outstanding, 2 * total);
  // Another page is shown: eight bytes of which six are zero.
  page_shown = 10;
  bytes_outstanding = 0;
  EXPECT_EQ(ask(packet({0x2A})), packet({0x01, 0x02, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bytes_outstanding, 0u);
  page_shown = 1;
  // Server source: only once the file information is complete.
  list_source = 1;
  list_ready = 0;
  EXPECT_EQ(ask(packet({0x2A})), bytes({0x00, 0x00}));
  list_ready = 1;
  transfer_count = 5;
  transfer_total = 123456;
  EXPECT_EQ(ask(packet({0x2A})), packet(cat({{0x01, 0x02}, le16_bytes(5), le32_bytes(123456)})));
  EXPECT_EQ(bytes_outstanding, 246912u);
}

TEST_F(handler_test, a_controller_writes_a_file_beside_an_older_one_of_the_same_name) {
  const bytes older = stored_file("Red Wagon~");
  const bytes file = file_with_header("Red Wagon~", pattern(700, 9));
  EXPECT_EQ(ask(packet(cat({{0x16}, le32_bytes(uint32_t(file.size()))}))), bytes({0x01, 0x01}));
  for (size_t at = 0; at < file.size(); at += 249) {
    const size_t n = std::min<size_t>(249, file.size() - at);
    const bytes piece(file.begin() + long(at), file.begin() + long(at + n));
    EXPECT_EQ(ask(packet(cat({{0x17, uint8_t(n)}, piece}))), bytes({0x01, 0x01}));
  }
  // Bytes beyond the announced length are not the controller's business.
  EXPECT_EQ(ask(packet({0x17, 0x01, 0x55})), bytes({0x01, 0x01}));
  EXPECT_EQ(fs_header.file_count, 3);
  // Name look-ups keep finding the older file first; the new one is last.
  EXPECT_EQ(stored_file("Red Wagon~"), older);
  const int last = fs_header.file_count - 1;
  bytes newest(fs_length(last));
  fs_read(last, 0, newest.data(), uint32_t(newest.size()));
  EXPECT_EQ(newest, file);
  // A store too small for the file refuses it.
  EXPECT_EQ(ask(packet(cat({{0x16}, le32_bytes(0x7FFFFFFF)}))), bytes({0x00, 0x00}));
}

TEST_F(handler_test, a_reply_too_long_for_the_buffer_goes_out_empty) {
  EXPECT_EQ(AddCheckSum(254), 255);
  headless_clear_messages();
  EXPECT_EQ(AddCheckSum(255), 0);
  ASSERT_EQ(messages(), std::vector<std::string>{"Message: ERROR - AddCheckSum() Buffer Over Run"});
  replies().clear();
  link_send(255);
  ASSERT_EQ(replies().size(), 1u);
  EXPECT_TRUE(replies()[0].empty());
  // The sum wraps at 256.
  tx_packet[0] = 0xF0;
  tx_packet[1] = 0x20;
  EXPECT_EQ(AddCheckSum(2), 3);
  EXPECT_EQ(tx_packet[2], 0x10);
  const uint8_t good[] = {0xF0, 0x20, 0x10};
  EXPECT_TRUE(checksum_ok(good, 3));
  EXPECT_FALSE(checksum_ok(good, 2));
  EXPECT_FALSE(checksum_ok(good, 0));
}

TEST_F(handler_test, transfer_list_for_product_programs_and_store_files) {
  struct row {
    const char* selected;
    const char* list_name;
  } rows[] = {
      {"PX-5b Rev2.01", "TW PX-5b Update List"},
      {"Rev2.01", "TW "},                     // "Rev" at the start
      {"PX-5b 2.01", "TW "},                  // no "Rev"
      {"X Rev", "TW X Update List"},
      // "Rev" at position 28, the last a 31-character name allows: the list
      // name is cut at 31 characters.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZa Rev", "TW ABCDEFGHIJKLMNOPQRSTUVWXYZa "},
  };
  list_kind = 11;
  for (const row& r : rows) {
    select({r.selected});
    transfer_list[3].present = 1;
    build_transfer_list();
    EXPECT_STREQ(transfer_list[0].name, r.list_name) << r.selected;
    EXPECT_EQ(transfer_list[0].present, 0);
    EXPECT_EQ(transfer_list[3].present, 0) << "every record is cleared";
  }
  list_kind = 1;
  select({"A~", "B~"});
  list_source = 1;
  build_transfer_list();
  EXPECT_STREQ(transfer_list[1].name, "B~");
  EXPECT_EQ(transfer_list[0].present, 0);
  list_source = 0;
  build_transfer_list();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(transfer_list[i].present, 1) << i;
  EXPECT_EQ(transfer_list[8].present, 0);
  // Ready files are the leading present records, at most selection_count.
  count_present_files();
  EXPECT_EQ(files_ready, 2);
  transfer_list[0].present = 0;
  count_present_files();
  EXPECT_EQ(files_ready, 0);
}

}  // namespace
