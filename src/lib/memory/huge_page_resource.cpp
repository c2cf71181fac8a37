#include "lib/memory/huge_page_resource.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

void THugePageResource::Clear() {
  for (const TRegion& region : regions_) munmap(region.start, region.bytes);
  regions_.clear();
  free_ = nullptr;
  freeBytes_ = 0;
}

void* THugePageResource::do_allocate(std::size_t bytes, std::size_t alignment) {
  const auto padding = [&] {
    return (alignment - reinterpret_cast<std::uintptr_t>(free_) % alignment) % alignment;
  };
  if (free_ == nullptr || padding() + bytes > freeBytes_) {
    // Each region doubles the last (2 MiB first, up to 64 MiB) and holds at
    // least `bytes`; one huge page more is mapped to start on a boundary.
    // Pages become resident only once touched.
    const std::size_t last = regions_.empty() ? 0 : regions_.back().bytes - kHugePage;
    const std::size_t wanted =
        std::max(std::clamp(2 * last, kHugePage, 32 * kHugePage),
                 (bytes + alignment + kHugePage - 1) / kHugePage * kHugePage);
    const std::size_t mapped = wanted + kHugePage;
    void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) throw std::bad_alloc();
    regions_.push_back({start, mapped});
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    free_ = static_cast<unsigned char*>(start) + (kHugePage - address % kHugePage) % kHugePage;
    freeBytes_ = wanted;
    madvise(free_, freeBytes_, MADV_HUGEPAGE);  // a hint: nothing changes where it is refused
  }
  unsigned char* taken = free_ + padding();
  freeBytes_ -= std::size_t(taken - free_) + bytes;
  free_ = taken + bytes;
  return taken;
}
