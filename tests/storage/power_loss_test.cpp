// Power loss at any moment: every erase and program of a run of creates and
// deletes is journalled; the image as it stood after each of them is rebuilt
// (the blocks' first contents plus a replay of the journal up to that point),
// mounted as a new run would mount it, and checked: the old or the new state
// of the operation under way, every file's bytes intact, and a store that
// still takes a further create and delete.
#include <functional>

#include "power_cut.h"

namespace {

struct journal_entry {
  int op;
  uint32_t address;
  uint32_t count;
  std::vector<uint8_t> data;
};

// Each touched block's content before the run's first change to it.
block_keeper first_contents;
std::vector<journal_entry> journal;
bool recording = false;

void observe(int op, uint32_t address, const uint8_t* data, uint32_t count) {
  first_contents.keep(address, count);
  if (recording)
    journal.push_back({op, address, count, data ? std::vector<uint8_t>(data, data + count) : std::vector<uint8_t>()});
}

// The image as it stood after the first `k` journal entries.
void rebuild(size_t k) {
  first_contents.put_back();
  for (size_t i = 0; i < k; ++i) {
    const journal_entry& e = journal[i];
    if (e.op == storage_op_erase) {
      storage_erase_block(e.address / storage_block_size);
    } else {
      storage_program_bytes(e.address, e.data.data(), e.count);
    }
  }
}

using power_loss_test = store_test;

TEST_F(power_loss_test, EveryMomentLeavesTheOldOrTheNewState) {
  file_set model;
  auto store = [&](const char* name, uint32_t length, uint32_t seed) {
    const auto data = pattern_bytes(length, seed);
    ASSERT_EQ(fs_write_file(name, "", "Test", "1.00", data.data(), length), 0);
    model[name] = whole_file(name, data);
  };
  auto remove = [&](const char* name) {
    const int16_t i = fs_find(name);
    ASSERT_GE(i, 0);
    ASSERT_EQ(fs_delete(i), 0);
    fs_run();
    model.erase(name);
  };
  // The store the run starts from.
  store("A", 9000, 1);
  store("B", 5000, 2);
  store("C", 13000, 3);
  store("D", 600, 4);

  first_contents = block_keeper{};
  journal.clear();
  storage_observer = observe;
  recording = true;
  struct span {
    size_t begin, end;
    file_set before, after;
  };
  std::vector<span> spans;
  const std::vector<std::function<void()>> run = {
      [&] { store("E", 7000, 5); },   // create
      [&] { remove("A"); },           // delete with a move of four files
      [&] { store("F", 300, 6); },    // create into space a move left dirty
      [&] { remove("C"); },           // delete in the middle
      [&] { remove("F"); },           // delete the last file: no move
      [&] { store("G", 4097, 7); },   // create spanning a block boundary
  };
  for (const auto& op : run) {
    span s;
    s.begin = journal.size();
    s.before = model;
    op();
    s.end = journal.size();
    s.after = model;
    ASSERT_EQ(files_in_store(), model);
    spans.push_back(std::move(s));
  }
  recording = false;
  const file_set final_state = model;
  ASSERT_GT(journal.size(), 200u);

  size_t op = 0;
  for (size_t k = 0; k <= journal.size(); ++k) {
    while (k > spans[op].end) ++op;
    rebuild(k);
    remount();
    const std::string where = "after " + std::to_string(k) + " of " + std::to_string(journal.size()) +
                              " changes, in operation " + std::to_string(op);
    const file_set found = files_in_store();
    const bool old_state = found == spans[op].before;
    const bool new_state = found == spans[op].after;
    ASSERT_TRUE(old_state || new_state) << where;
    expect_consistent(found, where);
    if (HasFatalFailure()) return;
    expect_store_takes_a_probe(found, where);
    if (HasFatalFailure()) return;
  }
  // The journal replayed in full is the final state.
  rebuild(journal.size());
  remount();
  EXPECT_EQ(files_in_store(), final_state);
  storage_observer = nullptr;
}

// A store saved in the middle of a move finishes it at the next start, before
// any create or delete is accepted.
TEST_F(power_loss_test, MoveLeftPendingInTheSavedFileFinishesAtMount) {
  std::vector<std::vector<uint8_t>> data;
  const char* names[] = {"first", "second", "third"};
  for (int i = 0; i < 3; ++i) {
    data.push_back(pattern_bytes(3 * 4096 + 100 * i, 30 + i));
    ASSERT_EQ(fs_write_file(names[i], "", "Test", "1.00", data[i].data(), uint32_t(data[i].size())), 0);
  }
  ASSERT_EQ(fs_delete(0), 0);
  // Step until two blocks have moved and the header records it.
  int moved = 0;
  while (moved < 2) {
    const int before = fs_state();
    ASSERT_EQ(fs_step(), 1);
    if (before == fs_state_delete_program_header && fs_header.move_left < 8) ++moved;
  }
  ASSERT_EQ(fs_header.move_pending, 1);
  ASSERT_EQ(storage_save(), 0);

  storage_reset();
  fs_reset();
  storage_init();
  ASSERT_TRUE(storage_loaded);
  EXPECT_EQ(fs_header.move_pending, 1);
  EXPECT_EQ(fs_create(10), fs_busy);
  EXPECT_EQ(fs_delete(0), fs_busy);
  fs_run();
  EXPECT_EQ(fs_header.move_pending, 0);
  EXPECT_EQ(valid_headers(), 1);
  ASSERT_EQ(fs_header.file_count, 2);
  EXPECT_EQ(fs_first_block(0), 4u);
  EXPECT_EQ(stored_data(fs_find("second")), data[1]);
  EXPECT_EQ(stored_data(fs_find("third")), data[2]);
}

}  // namespace
