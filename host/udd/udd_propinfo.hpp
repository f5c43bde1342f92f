/// udd property information: what a property is called, holds, and whether it is saved.
/// @file
#pragma once

#include "udd/udd_object.hpp"

class UDDataType;

namespace udd {
/// What a read (getE) of a property does, for every object (a test control).
enum class ReadFailure {
    none,            ///< the value is read
    reportsError,    ///< the read adds an error to the status and gives null
    throwsException, ///< the read throws a new Exception
};
} // namespace udd

/// A property's information, a node in its class's or object's property container.
class UDPropInfo : public UDObject {
public:
    ~UDPropInfo() override;

    /// True when the property is saved with its object.
    virtual bool isSerializeAccess() const = 0;
    /// The property's data type for object (not null once the property is declared).
    virtual UDDataType* getDataType(UDInterface* object) const = 0;
    /// The property's name, zero-terminated UTF-8 (not empty once the property is declared).
    virtual char const* getName() const = 0;

    /// Test controls (not part of the information's own interface). Reads that fail use message
    /// (copied; null: a standard text) as the status's message or the exception's.
    void setReadFailure(udd::ReadFailure failure, char const* message = nullptr);
    udd::ReadFailure getReadFailure() const noexcept { return readFailure_; }
    char const* getReadFailureMessage() const noexcept;
    /// An internal-only property cannot be read by the external client.
    void setInternalOnly(bool internalOnly) noexcept { internalOnly_ = internalOnly; }
    bool isInternalOnly() const noexcept { return internalOnly_; }

protected:
    UDPropInfo() noexcept;
    /// A copy has the test controls of other and is not in any container.
    UDPropInfo(UDPropInfo const& other);

private:
    friend class UDInterface;
    friend class UDDatabaseClass;
    friend struct UDObject::Access;

    std::size_t slot_ = 0; ///< position among the properties of its container
    udd::ReadFailure readFailure_ = udd::ReadFailure::none;
    std::string failureMessage_;
    bool internalOnly_ = false;
};

/// The standard property information: a name, a data type and the saved flag.
class UDPropInfoTemplate : public UDPropInfo {
public:
    /// No name, no data type, not saved: set them before declaring the property.
    UDPropInfoTemplate() noexcept;
    /// Copies name. std::bad_alloc when memory is exhausted.
    UDPropInfoTemplate(char const* name, UDDataType* type, bool serializeAccess);
    /// Copies name, type, saved flag and test controls; the copy is in no container.
    UDPropInfoTemplate(UDPropInfoTemplate const& other);
    ~UDPropInfoTemplate() override;

    bool isSerializeAccess() const override;
    UDDataType* getDataType(UDInterface* object) const override;
    char const* getName() const override;

    /// Setters for information not yet declared. setName copies (std::bad_alloc when memory is
    /// exhausted).
    void setName(char const* name);
    void setDataType(UDDataType* type) noexcept { type_ = type; }
    void setSerializeAccess(bool serializeAccess) noexcept { serializeAccess_ = serializeAccess; }

private:
    std::string name_;
    UDDataType* type_ = nullptr;
    bool serializeAccess_ = false;
};
