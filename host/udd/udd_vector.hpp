/// udd vectors: ordered lists of object handles with a signed 32-bit size.
/// @file
#pragma once

#include <cstddef>

class UDInterface;

/// A list of UDInterface pointers (null entries allowed). The vector does not own its entries:
/// whoever fills it deletes them (a value of UDInterfaceVectorType is freed by its type, which
/// deletes the entries and the vector). Made from the host allocator.
class Vector {
public:
    Vector() noexcept;
    Vector(Vector const&) = delete;
    Vector& operator=(Vector const&) = delete;
    /// Frees the list itself, not the entries.
    ~Vector();

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    int getSize() const noexcept { return size_; }
    /// Grows with null entries or shrinks (dropped entries are not deleted). A negative size
    /// throws a new Exception; std::bad_alloc when memory is exhausted (the vector unchanged).
    void setSize(int size);
    /// Entry i; an index outside [0, getSize()) throws a new Exception.
    UDInterface* get(int i) const;
    void set(int i, UDInterface* entry);

private:
    UDInterface** entries_ = nullptr;
    int size_ = 0;
};
