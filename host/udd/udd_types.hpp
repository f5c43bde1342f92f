/// udd data types: what a property holds, how its values are made, copied, freed and converted.
/// @file
#pragma once

#include "vx/vx_array.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// A property's data type. Types are immutable and outlive every property that uses them (the
/// built-in ones live for the whole process). A value of a type is handed around as a void*;
/// what it points at is fixed per type:
///
///   type                   getName()        value (void*) points at           absent value
///   DoubleDataType         "double"         double                            -
///   BooleanDataType        "bool"           unsigned char, 0 or 1             -
///   OnOffBooleanType       "on/off"         unsigned char, 0 (off) or 1 (on)  -
///   IntDataType            "int"            std::int32_t                      -
///   UDEnumType             its own name     std::int32_t (the literal value)  -
///   StringType             "string"         char, zero-terminated UTF-8       null
///   UDInterfaceType        "handle"         is a counted UDInterface*         null
///   UDInterfaceVectorType  "handle vector"  is a Vector* of counted handles   null
///   UDArrayType            "array"          is a vxArray* (owned)             null
///
/// Every value that a type makes (createDefaultValue, copyValue, fromKorva) is the caller's and
/// is given back with freeValue of the same type; values come from the host allocator and
/// making one throws std::bad_alloc when memory is exhausted. Object values hold counted
/// handles, so they keep the objects they refer to alive.
class UDDataType {
public:
    UDDataType(UDDataType const&) = delete;
    UDDataType& operator=(UDDataType const&) = delete;
    virtual ~UDDataType();

    /// The type's name, zero-terminated UTF-8, valid while the type lives.
    char const* getName() const noexcept { return name_.c_str(); }
    /// True for the enumerated types, whose values are held as signed 32-bit integers. The
    /// integer types proper (IntDataType and the services' integer type) answer false: they are
    /// told by their class.
    virtual bool isIntegerStorage() const noexcept;

    /// A new value holding the type's default (0, false, "off", the first literal; null for the
    /// types with absent values).
    virtual void* createDefaultValue() const = 0;
    /// A new copy of value (which may be null for the types with absent values).
    virtual void* copyValue(void const* value) const = 0;
    /// Frees a value this type made; null is ignored.
    virtual void freeValue(void* value) const noexcept = 0;
    /// value as a new host array the caller owns (see uddtConvertToKorva).
    virtual vxArray* toKorva(void const* value) const = 0;
    /// A new value from a host array (see uddtConvertFromKorva). An array that holds no value
    /// of this type throws a new Exception.
    virtual void* fromKorva(vxArray const* a) const = 0;

protected:
    explicit UDDataType(std::string name);

private:
    std::string name_;
};

namespace udd {

/// Building blocks of the types whose values are one unsigned byte or one signed 32-bit
/// integer (the services' own boolean and integer types derive from them too).
class ByteValueType : public UDDataType {
public:
    void* createDefaultValue() const override;
    void* copyValue(void const* value) const override;
    void freeValue(void* value) const noexcept override;

protected:
    using UDDataType::UDDataType;
};

class Int32ValueType : public UDDataType {
public:
    void* createDefaultValue() const override;
    void* copyValue(void const* value) const override;
    void freeValue(void* value) const noexcept override;

protected:
    using UDDataType::UDDataType;
};

/// New one-value blocks from the host allocator (std::bad_alloc when memory is exhausted).
unsigned char* newByteValue(unsigned char value);
std::int32_t* newInt32Value(std::int32_t value);

} // namespace udd

// Each built-in type has one instance for the whole process, returned by getType().

class DoubleDataType final : public UDDataType {
public:
    static DoubleDataType* getType() noexcept;
    void* createDefaultValue() const override;
    void* copyValue(void const* value) const override;
    void freeValue(void* value) const noexcept override;
    /// A double scalar.
    vxArray* toKorva(void const* value) const override;
    /// From a real numeric or logical scalar.
    void* fromKorva(vxArray const* a) const override;

private:
    DoubleDataType();
};

class BooleanDataType final : public udd::ByteValueType {
public:
    static BooleanDataType* getType() noexcept;
    /// A logical scalar.
    vxArray* toKorva(void const* value) const override;
    /// From a real numeric or logical scalar (non-zero is true).
    void* fromKorva(vxArray const* a) const override;

private:
    BooleanDataType();
};

class OnOffBooleanType final : public udd::ByteValueType {
public:
    static OnOffBooleanType* getType() noexcept;
    /// The text "on" or "off".
    vxArray* toKorva(void const* value) const override;
    /// From the text "on" or "off", or a real numeric or logical scalar.
    void* fromKorva(vxArray const* a) const override;

private:
    OnOffBooleanType();
};

class IntDataType final : public udd::Int32ValueType {
public:
    static IntDataType* getType() noexcept;
    /// An int32 scalar.
    vxArray* toKorva(void const* value) const override;
    /// From a real numeric or logical scalar holding an integer in the int32 range.
    void* fromKorva(vxArray const* a) const override;

private:
    IntDataType();
};

/// An enumerated type: named literals with signed 32-bit values, held as the value. Made by its
/// user (tests), who keeps it alive while properties use it.
class UDEnumType final : public udd::Int32ValueType {
public:
    using Literal = std::pair<std::string, std::int32_t>;
    /// literals in order; the first one is the default. May throw std::bad_alloc.
    UDEnumType(std::string name, std::vector<Literal> literals);

    bool isIntegerStorage() const noexcept override;
    void* createDefaultValue() const override;
    /// The literal's name as text (a value without a literal: its decimal digits).
    vxArray* toKorva(void const* value) const override;
    /// From a literal's name, or a real numeric scalar equal to a literal's value.
    void* fromKorva(vxArray const* a) const override;

    std::vector<Literal> const& literals() const noexcept { return literals_; }

private:
    std::vector<Literal> literals_;
};

class StringType final : public UDDataType {
public:
    static StringType* getType() noexcept;
    void* createDefaultValue() const override;
    void* copyValue(void const* value) const override;
    void freeValue(void* value) const noexcept override;
    /// A character array (an absent value: the empty 0-by-0 text).
    vxArray* toKorva(void const* value) const override;
    /// From a character array (any shape, read in storage order).
    void* fromKorva(vxArray const* a) const override;

private:
    StringType();
};

/// Object-valued properties. A value is a counted UDInterface* of its own (copies refer to the
/// same object).
class UDInterfaceType final : public UDDataType {
public:
    /// The type, or null while a test has made it unavailable (udd::setInterfaceTypeAvailable).
    static UDInterfaceType* getType() noexcept;
    void* createDefaultValue() const override;
    void* copyValue(void const* value) const override;
    void freeValue(void* value) const noexcept override;
    /// A 1-by-1 opaque array holding a counted handle of the object; an absent value gives an
    /// empty 0-by-0 double array.
    vxArray* toKorva(void const* value) const override;
    /// From such an opaque array (a new counted handle of its object); an empty array of any
    /// class other than opaque gives null (an absent value).
    void* fromKorva(vxArray const* a) const override;

private:
    UDInterfaceType();
};

/// Vectors of objects. A value is a Vector* whose entries are counted handles (or null).
class UDInterfaceVectorType final : public UDDataType {
public:
    static UDInterfaceVectorType* getType() noexcept;
    void* createDefaultValue() const override;
    void* copyValue(void const* value) const override;
    /// Deletes every entry, then the vector.
    void freeValue(void* value) const noexcept override;
    /// A 1-by-n cell array of what UDInterfaceType makes of each entry; an absent value gives an
    /// empty 0-by-0 cell array.
    vxArray* toKorva(void const* value) const override;
    /// From a cell array of such opaque (or empty) arrays, in storage order.
    void* fromKorva(vxArray const* a) const override;

private:
    UDInterfaceVectorType();
};

/// Host-array-valued properties. A value is a vxArray* of its own (copies share data).
class UDArrayType final : public UDDataType {
public:
    static UDArrayType* getType() noexcept;
    void* createDefaultValue() const override;
    void* copyValue(void const* value) const override;
    void freeValue(void* value) const noexcept override;
    /// A shared-data copy (an absent value: an empty 0-by-0 double array).
    vxArray* toKorva(void const* value) const override;
    /// A shared-data copy of a.
    void* fromKorva(vxArray const* a) const override;

private:
    UDArrayType();
};

namespace udd {
/// Test control: while false, UDInterfaceType::getType() returns null (as in a host whose
/// object system is not loaded). Starts true.
void setInterfaceTypeAvailable(bool available) noexcept;
} // namespace udd
