/// kcos types: data types by name id, value conversions and the type repository.
/// @file
#pragma once

#include "kcos/kcos_name.hpp"
#include "kcos/kcos_value.hpp"
#include "vx/vx_array.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace kcos {

/// A data type: its name id is all it has. Owned by the repository, alive for the process.
class COSDataType {
public:
    explicit COSDataType(COSNameID id) noexcept : id_(id) {}
    COSNameID getID() const noexcept { return id_; }

private:
    COSNameID id_;
};

/// A pointer to a data type (null allowed); types live for the whole process.
class COSDataTypePtr {
public:
    COSDataTypePtr() noexcept = default;
    explicit COSDataTypePtr(COSDataType const* type) noexcept : type_(type) {}
    /// The type's name id; the empty name for a null pointer.
    COSNameID getID() const noexcept { return type_ == nullptr ? COSNameID() : type_->getID(); }
    COSDataType const* get() const noexcept { return type_; }
    explicit operator bool() const noexcept { return type_ != nullptr; }

private:
    COSDataType const* type_ = nullptr;
};

/// Converts between a kcos value and a host array.
class COSConversion {
public:
    virtual ~COSConversion();
    /// A new host array (create family: the caller owns it) holding value, or null when this
    /// conversion yields no array for it. std::bad_alloc when memory is exhausted; the host
    /// error when value cannot be converted.
    virtual vxArray* convert(COSValue const& value) const = 0;
    /// The value a host array (not null) stands for. The host error when it cannot be
    /// converted; std::bad_alloc when memory is exhausted.
    virtual COSValue toValue(vxArray const* a) const = 0;
};

/// The process-wide repository of data types and conversions. Built-in types, each with a
/// conversion from "any": "any" (a host array value gives a deep copy; other values as below),
/// "double" (a double scalar), "logical" (a logical scalar), "int32" (an int32 scalar),
/// "string" (a character array of the text). Every class defined (kcos_class.hpp) adds its
/// name as a type whose conversion gives a 1-by-n kcos array of that class holding the
/// value's objects (empty entries stay empty slots). The empty value converts to a 0-by-0
/// double (a class type: a 0-by-0 kcos array), and an array without elements converts back to
/// the empty value (a character array: to the empty text). Thread-safe.
class COSTypeRepository {
public:
    static COSTypeRepository& getRepository();

    /// The type named id, made on first use (std::bad_alloc when memory is exhausted).
    COSDataTypePtr getType(COSNameID id);
    /// The conversion between from and to (the library asks for "any" and a property's type),
    /// or null when none is registered. It lives until replaced.
    COSConversion const* getConversion(COSNameID from, COSNameID to) const;
    /// Registers conversion for (from, to), replacing one registered before (which is then
    /// kept alive until the process ends, so pointers handed out stay valid).
    void registerConversion(COSNameID from, COSNameID to,
                            std::unique_ptr<COSConversion> conversion);

    COSTypeRepository(COSTypeRepository const&) = delete;
    COSTypeRepository& operator=(COSTypeRepository const&) = delete;

private:
    COSTypeRepository();
    ~COSTypeRepository() = default;

    mutable std::mutex lock_;
    std::map<void const*, std::unique_ptr<COSDataType>> types_;
    std::map<std::pair<void const*, void const*>, std::unique_ptr<COSConversion>> conversions_;
    std::vector<std::unique_ptr<COSConversion>> replaced_;
};

} // namespace kcos
