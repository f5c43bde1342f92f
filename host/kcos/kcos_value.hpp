/// kcos values: what a property holds (a number, a flag, text, objects or a host array).
/// @file
#pragma once

#include "kcos/kcos_object.hpp"
#include "vx/vx_matrix.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kcos {

/// A property value. Values are plain C++ values (copying one copies its text and object
/// references; a held host array is shared, see ofArray). The type repository's conversions
/// turn a value into a host array and a host array into a value (kcos_types.hpp).
class COSValue {
public:
    enum class Kind { kEmpty, kDouble, kLogical, kInt32, kText, kObjects, kArray };

    /// The empty value.
    COSValue() noexcept = default;
    static COSValue ofDouble(double value) noexcept;
    static COSValue ofLogical(bool value) noexcept;
    static COSValue ofInt32(std::int32_t value) noexcept;
    /// UTF-8 text. May throw std::bad_alloc.
    static COSValue ofText(std::string text);
    /// References to objects, in order (null entries are empty slots).
    static COSValue ofObjects(std::vector<COSInterfacePtr> objects) noexcept;
    /// A shared-data copy of a with scope 0 (null a: the empty value). std::bad_alloc when the
    /// copy cannot be made.
    static COSValue ofArray(vxArray const* a);

    COSValue(COSValue const& other);
    COSValue(COSValue&& other) noexcept = default;
    COSValue& operator=(COSValue const& other);
    COSValue& operator=(COSValue&& other) noexcept = default;
    ~COSValue() = default;

    Kind kind() const noexcept { return kind_; }
    double number() const noexcept { return number_; }
    bool logical() const noexcept { return number_ != 0.0; }
    std::int32_t int32() const noexcept { return static_cast<std::int32_t>(number_); }
    std::string const& text() const noexcept { return text_; }
    std::vector<COSInterfacePtr> const& objects() const noexcept { return objects_; }
    /// The held array (kArray), null otherwise; it stays the value's.
    vxArray const* array() const noexcept { return array_.get(); }

    /// Values handed out by COSPropInfo::getValue are host blocks.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

private:
    Kind kind_ = Kind::kEmpty;
    double number_ = 0.0;
    std::string text_;
    std::vector<COSInterfacePtr> objects_;
    matrix::unique_vxarray_ptr array_;
};

} // namespace kcos
