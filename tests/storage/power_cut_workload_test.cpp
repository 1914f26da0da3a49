// Power cuts over long workloads: a random run of thousands of store
// operations (files created and filled in pieces of every size, files
// deleted with the moves that closing the gap takes, files replaced, saves to
// the storage file) is cut off again and again at a random erase or program
// step. At each cut the blocks changed since that moment are put back as
// they stood, the store is mounted as the next start would mount it and
// checked: every file holds its old or its new content (the operation under
// way either happened or did not), the header's counts and the packing of
// the files agree with the directory, and the store takes a further file.
// The run then goes on from the recovered store. At the end the last save is
// loaded back and must hold exactly the files stored at that moment.
//
// QA_POWER_CUT_SEEDS=N runs N seeds instead of the few the test command
// runs; QA_POWER_CUT_OPS=N sets the operations per seed (at least 2000).
#include <random>
#include <string>

#include "power_cut.h"

namespace {

// The cut: the observer counts every erase and program; at step `cut_at`
// the power goes. From then on the run finishes the operation under way (so
// the code under test is not left half-way), but the first content of every
// block changed after the cut is kept, to be put back afterwards.
struct power_cut {
  uint64_t steps = 0;
  uint64_t cut_at = UINT64_MAX;
  bool cut = false;
  block_keeper before_cut;
};
power_cut pc;

void observe(int, uint32_t address, const uint8_t*, uint32_t count) {
  if (!pc.cut && ++pc.steps == pc.cut_at) pc.cut = true;
  if (pc.cut) pc.before_cut.keep(address, count);
}

uint64_t env_number(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

struct seed_report {
  uint64_t operations = 0, cuts = 0, creates = 0, deletes = 0, moves = 0, saves = 0, steps = 0;
  uint64_t old_state = 0, new_state = 0;
};

class power_cut_workload : public store_test {
 protected:
  void TearDown() override {
    storage_observer = nullptr;
    store_test::TearDown();
  }

  // Stores a file in pieces of random sizes (1 to 256 bytes), as a download
  // or an import fills it.
  void create(const std::string& name, uint32_t length, std::mt19937& rng) {
    const std::vector<uint8_t> whole = whole_file(name, pattern_bytes(length, rng()));
    ASSERT_EQ(fs_create(uint32_t(whole.size())), fs_ok) << name;
    fs_run();
    for (size_t done = 0; done < whole.size();) {
      const size_t piece = std::min<size_t>(whole.size() - done, 1 + rng() % 256);
      ASSERT_EQ(fs_append(whole.data() + done, uint32_t(piece)), fs_ok);
      fs_run();
      done += piece;
    }
    fs_run();
    model_[name] = whole;
  }
  void remove(const std::string& name) {
    const int16_t i = fs_find(name.c_str());
    ASSERT_GE(i, 0) << name;
    ASSERT_EQ(fs_delete(i), fs_ok);
    fs_run();
    model_.erase(name);
  }

  // The store as the next start finds it, checked against the states the
  // operation under way may leave.
  void check_after_cut(const file_set& before, const file_set& after, const std::string& where,
                       seed_report& r) {
    pc.before_cut.put_back();
    pc.before_cut = block_keeper{};
    // The checks' own changes are not part of the run.
    storage_observer = nullptr;
    remount();
    const file_set found = files_in_store();
    const bool old_state = found == before, new_state = found == after;
    ASSERT_TRUE(old_state || new_state) << where << ": " << found.size() << " files, expected "
                                        << before.size() << " or " << after.size();
    (new_state ? r.new_state : r.old_state)++;
    expect_consistent(found, where);
    if (HasFatalFailure()) return;
    expect_store_takes_a_probe(found, where);
    if (HasFatalFailure()) return;
    model_ = found;
    storage_observer = observe;
  }

  seed_report run_seed(uint32_t seed, uint64_t operations) {
    seed_report r;
    std::mt19937 rng(seed);
    storage_observer = nullptr;
    storage_reset();
    storage_format();
    fs_run();
    model_.clear();
    pc = power_cut{};
    storage_observer = observe;
    file_set saved;
    bool have_save = false;
    // The next cut comes after this many steps from now.
    auto arm = [&] { pc.cut_at = pc.steps + 1 + rng() % 6000; };
    arm();
    // Every third seed saves once (a save writes all 128 MiB: the slow part).
    const uint64_t save_at = seed % 3 == 1 ? 200 + rng() % (operations - 200) : UINT64_MAX;
    for (uint64_t op = 0; op < operations; ++op) {
      file_set before = model_;
      const std::string where = "seed " + std::to_string(seed) + ", operation " + std::to_string(op);
      const uint32_t roll = rng() % 100;
      if (op >= save_at && !have_save) {
        // A save writes the image as it stands; no erase or program.
        EXPECT_EQ(storage_save(), 0) << where;
        saved = model_;
        have_save = true;
        ++r.saves;
        continue;
      }
      if (!model_.empty() && (roll < 35 || model_.size() >= 40)) {
        auto it = model_.begin();
        std::advance(it, rng() % model_.size());
        const std::string name = it->first;
        // A delete that is not of the last file moves every later file down.
        if (fs_find(name.c_str()) + 1 < fs_header.file_count) ++r.moves;
        remove(name);
        ++r.deletes;
      } else {
        std::string name = "file " + std::to_string(rng() % 60);
        if (model_.count(name)) {
          // A file of that name is replaced: its deletion is an operation
          // of its own, then the new one is created.
          remove(name);
          ++r.deletes;
          ++op;
          if (pc.cut) {
            check_after_cut(before, model_, where + " (replace: delete)", r);
            ++r.cuts;
            pc.cut = false;
            arm();
            if (HasFatalFailure()) return r;
            continue;
          }
          before = model_;
        }
        // Mostly small files, now and then one of up to 40 KB.
        const uint32_t length = roll < 90 ? rng() % 6000 : rng() % 40000;
        create(name, length, rng);
        ++r.creates;
      }
      if (HasFatalFailure()) return r;
      if (pc.cut) {
        check_after_cut(before, model_, where, r);
        ++r.cuts;
        pc.cut = false;
        arm();
        if (HasFatalFailure()) return r;
      }
    }
    r.operations = operations;
    r.steps = pc.steps;
    storage_observer = nullptr;
    // Whatever happened in memory since, the storage file holds the save.
    if (have_save) {
      storage_reset();
      fs_reset();
      storage_init();
      EXPECT_TRUE(storage_loaded);
      fs_run();
      EXPECT_EQ(files_in_store(), saved) << "seed " << seed << ": the saved store";
      expect_consistent(saved, "seed " + std::to_string(seed) + ", saved store");
    }
    return r;
  }

  file_set model_;
};

TEST_F(power_cut_workload, EveryCutLeavesEachFileOldOrNewAndTheStoreConsistent) {
  const uint64_t seeds = env_number("QA_POWER_CUT_SEEDS", 3);
  const uint64_t operations = std::max<uint64_t>(2000, env_number("QA_POWER_CUT_OPS", 2000));
  seed_report total;
  for (uint32_t seed = 1; seed <= seeds; ++seed) {
    const seed_report r = run_seed(seed, operations);
    ASSERT_FALSE(HasFailure()) << "seed " << seed;
    std::printf("  seed %u: %llu operations (%llu creates, %llu deletes, %llu with moves, %llu saves), "
                "%llu erase/program steps, %llu cuts (%llu old state, %llu new state)\n",
                seed, (unsigned long long)r.operations, (unsigned long long)r.creates,
                (unsigned long long)r.deletes, (unsigned long long)r.moves, (unsigned long long)r.saves,
                (unsigned long long)r.steps, (unsigned long long)r.cuts, (unsigned long long)r.old_state,
                (unsigned long long)r.new_state);
    EXPECT_GE(r.operations, 2000u);
    EXPECT_GT(r.cuts, 5u) << "seed " << seed;
    EXPECT_GT(r.moves, 100u) << "seed " << seed;
    total.cuts += r.cuts, total.old_state += r.old_state, total.new_state += r.new_state;
  }
  // Both outcomes came up: cuts fell inside operations, not only between them.
  EXPECT_GT(total.old_state, 0u);
  EXPECT_GT(total.new_state, 0u);
}

}  // namespace
