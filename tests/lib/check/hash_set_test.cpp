// THashSet against a plain count of the same hashes: what repeats is
// reported once, what does not is never, through the folds that shrink a
// partition and the chunks that a fold frees and another partition takes.
#include "lib/check/hash_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// The hashes counted more than once, as the set reports them.
std::vector<std::uint64_t> CountedRepeats(const std::vector<std::uint64_t>& hashes) {
  std::map<std::uint64_t, int> counts;
  for (const std::uint64_t hash : hashes) ++counts[THashSet::Kept(hash)];
  std::vector<std::uint64_t> repeated;
  for (const auto& [kept, count] : counts)
    if (count > 1) repeated.push_back(kept);
  return repeated;
}

std::vector<std::uint64_t> SetRepeats(const std::vector<std::uint64_t>& hashes) {
  THashSet set;
  for (const std::uint64_t hash : hashes) set.Add(hash);
  return set.Repeated();
}

// A hash in partition `partition` (its top byte), the rest from `low`.
std::uint64_t InPartition(unsigned partition, std::uint64_t low) {
  return (std::uint64_t(partition) << 56) | (low & ((std::uint64_t(1) << 56) - 1));
}

}  // namespace

TEST(HashSet, ReportsExactlyTheHashesAddedMoreThanOnce) {
  std::mt19937_64 random(20261216);
  struct TCase {
    const char* name;
    std::vector<std::uint64_t> hashes;
  };
  std::vector<TCase> cases;
  // Spread over every partition, a few repeats: no fold before the end.
  {
    std::vector<std::uint64_t> hashes;
    for (int index = 0; index < 20000; ++index) hashes.push_back(random() | 1);
    hashes.push_back(hashes[17]);
    hashes.push_back(hashes[19999]);
    hashes.push_back(hashes[17]);  // a third time: still one report
    cases.push_back({"spread", hashes});
  }
  // One partition, 60,000 hashes from a pool of 15,000: folds at 4,096
  // appends and at half the distinct ones, repeats on either side of them.
  {
    std::vector<std::uint64_t> pool, hashes;
    for (int index = 0; index < 15000; ++index) pool.push_back(InPartition(7, random()));
    for (int index = 0; index < 60000; ++index)
      hashes.push_back(pool[std::size_t(random() % (index < 30000 ? 15000 : 40))]);
    cases.push_back({"one partition, folded", hashes});
  }
  // A hash and itself with bit 0 flipped are one to the set (it keeps 63
  // bits); 0 is kept as 2.
  cases.push_back({"kept bits", {0x1234, 0x1235, 0, 2, 0xff00000000000000ull}});
  for (const TCase& c : cases) {
    EXPECT_EQ(SetRepeats(c.hashes), CountedRepeats(c.hashes)) << c.name;
  }
}

// A fold frees a partition's chunks, the marked hashes of its last fold
// left in some; the next partition that needs room takes them. Only the
// slots that partition wrote are its: a marked hash read past them would be
// reported a second time. Partition 2's size varies so that its last chunk
// is, in one case or another, each chunk partition 1 gave back.
TEST(HashSet, AChunkTakenAgainShowsOnlyWhatItsNewPartitionWrote) {
  for (std::uint64_t second = 1; second <= 6000; second += 61) {
    std::vector<std::uint64_t> hashes;
    // Partition 1: 500 distinct hashes, 20 times each: folded, marked,
    // written back and folded again.
    for (int round = 0; round < 20; ++round)
      for (std::uint64_t low = 1; low <= 500; ++low) hashes.push_back(InPartition(1, low << 1));
    for (std::uint64_t low = 1; low <= second; ++low) hashes.push_back(InPartition(2, low << 20));
    EXPECT_EQ(SetRepeats(hashes), CountedRepeats(hashes)) << second << " hashes in partition 2";
  }
}
