// The soak's replacement of the global operator new and delete: each block is still a malloc
// block (the sanitizers watch it as before), only counted on its way in and out.
#include "HeapCounter.h"

#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace quarnel::soak {

namespace {

// The engine is single-threaded; the light bake's threads allocate only before the flight starts,
// but counting stays exact even if they did not.
struct Counters {
    std::int64_t blocks = 0;
    std::int64_t bytes = 0;
    std::int64_t peak = 0;
};
Counters counters;

void* allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        const auto usable = static_cast<std::int64_t>(malloc_usable_size(block));
        __atomic_add_fetch(&counters.blocks, 1, __ATOMIC_RELAXED);
        const std::int64_t now = __atomic_add_fetch(&counters.bytes, usable, __ATOMIC_RELAXED);
        if (now > __atomic_load_n(&counters.peak, __ATOMIC_RELAXED)) {
            __atomic_store_n(&counters.peak, now, __ATOMIC_RELAXED);
        }
    }
    return block;
}

void release(void* block) {
    if (block == nullptr) {
        return;
    }
    const auto usable = static_cast<std::int64_t>(malloc_usable_size(block));
    __atomic_sub_fetch(&counters.blocks, 1, __ATOMIC_RELAXED);
    __atomic_sub_fetch(&counters.bytes, usable, __ATOMIC_RELAXED);
    std::free(block);
}

void* allocateOrThrow(std::size_t size) {
    void* block = allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

std::int64_t liveBlocks() {
    return __atomic_load_n(&counters.blocks, __ATOMIC_RELAXED);
}
std::int64_t liveBytes() {
    return __atomic_load_n(&counters.bytes, __ATOMIC_RELAXED);
}
std::int64_t peakBytes() {
    return __atomic_load_n(&counters.peak, __ATOMIC_RELAXED);
}

} // namespace quarnel::soak

void* operator new(std::size_t size) {
    return quarnel::soak::allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return quarnel::soak::allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return quarnel::soak::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return quarnel::soak::allocate(size);
}
void operator delete(void* block) noexcept {
    quarnel::soak::release(block);
}
void operator delete[](void* block) noexcept {
    quarnel::soak::release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    quarnel::soak::release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    quarnel::soak::release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    quarnel::soak::release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    quarnel::soak::release(block);
}
