// CRMRowPool: the memory of one client view's rows and cells (CRMView, CRMLapView) in blocks of
// the view. A long race leaves a console with hundreds of thousands of rows and cells; freed one
// by one through the heap when the view lets them go (a run left, the program closed), they cost
// more than everything else of the close together. In the pool a freed object goes on the free
// list of its size, and once the view's last object is gone its blocks go back in a few frees.
//
// Use: the view opens a CScope around the code that makes its rows; the classes whose objects
// live in pools (CRMViewRow, CRMCell, CRMLapViewRow) take their memory with Allocate and give it
// back with Free (their operator new and delete). Allocate serves the scope's pool, or the heap
// outside any scope; every object is headed by the pool it came from (none for the heap), so an
// object goes back where it came from wherever it is deleted.
//
// Under AddressSanitizer a slot not in use stays poisoned but for its link in the free list: a
// read of a freed row or cell is still found.
//
// Ownership: the pool owns its blocks. A view declares it before the containers of its rows, so
// its rows normally go first; a row that outlives its view (handed on, deleted later) keeps the
// blocks, which go with the last such object.
// Threads: the thread of the view; the scope is the thread's.
#pragma once

#include <cstddef>

class CRMRowPool {
public:
    // Objects up to this size come from the pool (larger ones from the heap, headed alike).
    static constexpr size_t kLargestObject = 248;

    CRMRowPool();
    ~CRMRowPool();
    CRMRowPool(const CRMRowPool&) = delete;
    CRMRowPool& operator=(const CRMRowPool&) = delete;

    // While one lives, Allocate on this thread serves `pool`; scopes nest.
    class CScope {
    public:
        explicit CScope(CRMRowPool& pool);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CRMRowPool* m_previous;
    };

    // Memory for an object of `size` bytes (aligned for 8): from the pool of the thread's scope,
    // or from the heap outside any scope.
    static void* Allocate(std::size_t size);
    // Gives back memory that Allocate returned for `size` bytes; null does nothing.
    static void Free(void* object, std::size_t size) noexcept;

    // Objects of this pool not given back yet.
    size_t GetLiveCount() const;
    size_t GetBlockCount() const;

private:
    // What the pool's objects point to: it outlives the pool while objects are left.
    struct SCore;
    // A slot: its pool's core (the free list's link while free), then the object.
    struct SHead {
        union {
            SCore* core;
            SHead* next;
        };
    };
    static constexpr size_t kHead = sizeof(SHead);
    static constexpr size_t kGrain = 8;
    static constexpr size_t kClasses = (kLargestObject + kHead) / kGrain + 1;

    static size_t ClassOf(std::size_t size) { return (size + kHead + kGrain - 1) / kGrain; }

    SCore* m_core;
};
