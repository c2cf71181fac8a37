// Memory for a structure that grows to megabytes and lives until its owner
// ends: taken from regions the kernel is asked to back with 2 MiB pages.
// On a virtual machine a fresh 4 KiB page costs about as much as reading
// sixty rows; a huge page is one fault for 512 of them. Nothing is given
// back before the resource ends (a deallocation is a no-op), so it suits
// what only grows: a deque of rows, a table that doubles.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

class THugePageResource : public std::pmr::memory_resource {
 public:
  THugePageResource() = default;
  THugePageResource(const THugePageResource&) = delete;
  THugePageResource& operator=(const THugePageResource&) = delete;
  ~THugePageResource() override { Clear(); }

  // Gives every region back: whatever was allocated is gone.
  void Clear();

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  struct TRegion {
    void* start;
    std::size_t bytes;
  };
  std::vector<TRegion> regions_;
  unsigned char* free_ = nullptr;  // the unused rest of the last region
  std::size_t freeBytes_ = 0;
};
