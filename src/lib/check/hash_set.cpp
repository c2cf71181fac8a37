#include "lib/check/hash_set.h"

#include <algorithm>
#include <new>

// Only the slots filled: a chunk taken again keeps an earlier partition's
// hashes past them.
template <typename TVisit>
void THashSet::ForEachEntry(const TPartition& partition, TVisit visit) {
  for (std::size_t index = 0; index < partition.chunks.size(); ++index) {
    const std::uint64_t* chunk = partition.chunks[index];
    const std::size_t count =
        index + 1 < partition.chunks.size() ? kChunkEntries : kChunkEntries - partition.free;
    for (const std::uint64_t* entry = chunk; entry != chunk + count; ++entry) visit(*entry);
  }
}

THashSet::~THashSet() {
  Release();
}

void THashSet::Release() {
  chunkPages_.Clear();
  freeChunks_.clear();
  std::vector<std::uint64_t>().swap(table_);
}

std::uint64_t* THashSet::TakeChunk() {
  if (!freeChunks_.empty()) {
    std::uint64_t* chunk = freeChunks_.back();
    freeChunks_.pop_back();
    return chunk;
  }
  constexpr std::size_t kChunkBytes = kChunkEntries * sizeof(std::uint64_t);
  return static_cast<std::uint64_t*>(chunkPages_.allocate(kChunkBytes, kChunkBytes));
}

void THashSet::NewChunk(TPartition& partition) {
  partition.next = TakeChunk();
  partition.chunks.push_back(partition.next);
  partition.free = kChunkEntries;
}

void THashSet::Append(TPartition& partition, std::uint64_t entry) {
  if (partition.free == 0) NewChunk(partition);
  *partition.next++ = entry;
  --partition.free;
}

void THashSet::MakeRoom(TPartition& partition) {
  const std::size_t appended = partition.Entries() - partition.distinct;
  if (appended >= std::max<std::size_t>(partition.distinct / 2, 4096)) Fold(partition);
  if (partition.free == 0) NewChunk(partition);
}

std::size_t THashSet::TableFor(const TPartition& partition) {
  // At most half full, so that a probe ends within a slot or two.
  std::size_t size = 1024;
  while (size < 2 * partition.Entries()) size *= 2;
  table_.assign(size, 0);
  return size;
}

// The top bits are the partition's; the low ones place a hash in the table.
std::uint64_t& THashSet::Place(std::uint64_t kept, std::size_t mask) {
  for (std::size_t slot = std::size_t(kept >> 1) & mask;; slot = (slot + 1) & mask) {
    std::uint64_t& held = table_[slot];
    if (held == 0 || (held & ~kSeenAgain) == kept) return held;
  }
}

void THashSet::Fold(TPartition& partition) {
  const std::size_t mask = TableFor(partition) - 1;
  ForEachEntry(partition, [&](std::uint64_t entry) {
    std::uint64_t& held = Place(entry & ~kSeenAgain, mask);
    held = held == 0 ? entry : held | kSeenAgain;
  });
  freeChunks_.insert(freeChunks_.end(), partition.chunks.begin(), partition.chunks.end());
  partition.chunks.clear();
  partition.free = 0;
  partition.distinct = 0;
  for (const std::uint64_t held : table_) {
    if (held == 0) continue;
    Append(partition, held);
    ++partition.distinct;
  }
}

std::vector<std::uint64_t> THashSet::Repeated() {
  std::vector<std::uint64_t> repeated;
  for (TPartition& partition : partitions_) {
    if (partition.chunks.empty()) continue;
    // A fold that only reads: the partition is not needed again.
    const std::size_t mask = TableFor(partition) - 1;
    ForEachEntry(partition, [&](std::uint64_t entry) {
      const std::uint64_t kept = entry & ~kSeenAgain;
      std::uint64_t& held = Place(kept, mask);
      // Each repeated hash is taken down once: where it is first marked.
      const bool marked = held & kSeenAgain, repeats = (entry & kSeenAgain) || held != 0;
      if (repeats && !marked) repeated.push_back(kept);
      held = kept | (repeats ? kSeenAgain : 0);
    });
    partition = TPartition();
  }
  Release();
  std::sort(repeated.begin(), repeated.end());
  return repeated;
}
