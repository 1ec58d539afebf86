// The replacement of the global operator new and delete behind allocationCount: each block is still
// a malloc block, only counted on its way in.
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace quarnel::test {

namespace {

// The initialiser is a constant, so the counter is ready before any dynamic initialisation runs
// and allocations made by other static objects are counted too.
std::atomic<std::int64_t> allocations{0};

void* allocate(std::size_t size) {
    // Counted before malloc is tried, so a request that fails still adds one.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which allocateOrThrow would take for exhausted memory; asking for
    // one byte avoids that.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    void* block = allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

std::int64_t allocationCount() {
    return allocations.load(std::memory_order_relaxed);
}

} // namespace quarnel::test

void* operator new(std::size_t size) {
    return quarnel::test::allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return quarnel::test::allocateOrThrow(size);
}
// The nothrow forms skip allocateOrThrow, so a failed malloc reaches the caller as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return quarnel::test::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return quarnel::test::allocate(size);
}
// No delete form touches the counter: it only rises, and a difference between two readings gives
// allocations made, not blocks still alive.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
