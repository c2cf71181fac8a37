#include "lib/memory/huge_page_resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Every block is aligned, writable to its last byte and shares no byte with
// another: sizes below a region, across a region's end, and above the
// largest region the resource maps at once.
TEST(HugePageResource, BlocksAreAlignedWritableAndApart) {
  const struct {
    std::size_t bytes, alignment;
  } requests[] = {{1, 1},           {24, 8},  {4096, 4096},         {3 * kMiB, 4096}, {1, 1},
                  {200 * kMiB, 64}, {48, 16}, {2 * kMiB, 2 * kMiB}, {1000, 4096}};
  THugePageResource memory;
  std::map<std::uintptr_t, std::size_t> taken;  // start -> bytes
  for (const auto& [bytes, alignment] : requests) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes aligned to " + std::to_string(alignment));
    auto* block = static_cast<unsigned char*>(memory.allocate(bytes, alignment));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    EXPECT_EQ(start % alignment, 0u);
    std::memset(block, 0xA5, bytes);
    const auto after = taken.lower_bound(start);
    if (after != taken.end()) {
      EXPECT_LE(start + bytes, after->first);
    }
    if (after != taken.begin()) {
      const auto before = std::prev(after);
      EXPECT_LE(before->first + before->second, start);
    }
    taken.emplace(start, bytes);
  }
}

// Cleared, the resource hands out memory again.
TEST(HugePageResource, ClearedItAllocatesAgain) {
  THugePageResource memory;
  std::memset(memory.allocate(5 * kMiB, 8), 1, 5 * kMiB);
  memory.Clear();
  auto* block = static_cast<unsigned char*>(memory.allocate(64, 64));
  std::memset(block, 2, 64);
  EXPECT_EQ(block[63], 2);
}

}  // namespace
