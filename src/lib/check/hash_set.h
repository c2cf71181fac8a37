// A set of nonzero 64-bit hashes that knows which were added more than once:
// how the checker finds the keys (codes, figures) that repeat without
// holding the rows.
//
// A set probed at random over megabytes waits for memory at each hash, and
// that wait, not the hashing, was most of its cost (and the part that varies
// most with what else shares the machine's caches). So a hash is first
// appended to one of 256 partitions by its top bits, an append to one of
// 256 places in the cache. A partition is folded into its distinct hashes,
// through a table of its own size that stays in the cache, when it has grown
// by half (at least 4,096 appends) since it was last folded, and once at the
// end. Hence:
//   - memory: 8 bytes for each distinct hash, times at most 1.5, plus
//     9 MB of unfolded appends at most (256 partitions of 4,608 hashes);
//     never more for a hash added again, so a key shared by every row costs
//     as little as a key of one row;
//   - a hash is kept as 63 of its bits: two distinct keys share them with
//     odds of about n²/2⁶⁴, and then only cost a needless second look at
//     the rows, never a false finding.
// The partitions are chunks of 4 KiB carved from huge pages where the kernel
// gives them: a fresh 4 KiB page costs a fault, which on a virtual machine
// can cost more than the hashes written to it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lib/memory/huge_page_resource.h"

class THashSet {
 public:
  THashSet() = default;
  ~THashSet();
  THashSet(const THashSet&) = delete;
  THashSet& operator=(const THashSet&) = delete;

  void Add(std::uint64_t hash) {
    TPartition& partition = partitions_[hash >> (64 - kPartitionBits)];
    if (partition.free == 0) MakeRoom(partition);
    *partition.next++ = Kept(hash);
    --partition.free;
  }
  // The hashes added more than once, in the form Kept() gives, sorted;
  // empties the set.
  std::vector<std::uint64_t> Repeated();
  // What the set keeps of `hash`: all of it but bit 0, never 0.
  static std::uint64_t Kept(std::uint64_t hash) {
    const std::uint64_t kept = hash & ~kSeenAgain;
    return kept == 0 ? 2 : kept;
  }

 private:
  static constexpr int kPartitionBits = 8;
  static constexpr std::uint64_t kSeenAgain = 1;
  static constexpr std::size_t kChunkEntries = 512;  // 4 KiB

  // Invariant: every chunk but the last is full; the last has `free` slots
  // left, the next at `next`. The first `distinct` hashes (as of the last
  // fold) are distinct, each with kSeenAgain where it occurred again.
  struct TPartition {
    std::vector<std::uint64_t*> chunks;
    std::uint64_t* next = nullptr;
    std::size_t free = 0;
    std::size_t distinct = 0;
    std::size_t Entries() const { return chunks.size() * kChunkEntries - free; }
  };

  // A chunk for a full partition, or a fold when it has grown by half since
  // the last.
  void MakeRoom(TPartition& partition);
  // Leaves each hash of `partition` once, with kSeenAgain set on one that
  // occurred more than once (or was so marked).
  void Fold(TPartition& partition);
  // Clears table_ to a size for the partition's entries; returns the size.
  std::size_t TableFor(const TPartition& partition);
  // The slot of table_ that holds `kept` (with or without kSeenAgain), or
  // the empty one where it belongs.
  std::uint64_t& Place(std::uint64_t kept, std::size_t mask);
  void NewChunk(TPartition& partition);
  void Append(TPartition& partition, std::uint64_t entry);
  template <typename TVisit>
  static void ForEachEntry(const TPartition& partition, TVisit visit);
  std::uint64_t* TakeChunk();
  // Gives back every chunk, and the table.
  void Release();

  std::array<TPartition, std::size_t(1) << kPartitionBits> partitions_;
  std::vector<std::uint64_t> table_;  // Fold's open-addressing table, reused
  std::vector<std::uint64_t*> freeChunks_;
  THugePageResource chunkPages_;
};
