// Model checksums: the detail record's life, its saved items and the values it keeps.
#include "px_utility/core_util/checksum_info.hpp"
#include "px_utility/core_util/checksum_info_internal.hpp"

#include "kcos/kcos_array.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/wide_text.hpp"
#include "udd/udd_types.hpp"
#include "ut/ut_alloc.hpp"
#include "vx/vx_scope.hpp"

#include "fl/except.hpp"

#include <sstream>
#include <utility>

namespace {

// A host-allocated copy of text (null: of ""), freed with utFree; fl::except::bad_alloc when
// the host allocator fails.
char* hostCopyOrThrow(char const* text) {
    char* const copy = utStrdup(text == nullptr ? "" : text);
    if (copy == nullptr) {
        throw fl::except::bad_alloc();
    }
    return copy;
}

} // namespace

pxChecksumInfoContext::~pxChecksumInfoContext() = default;

// ---- checksumItem

checksumItem::checksumItem(ObjectKind objectKind, void const* object, char const* description)
    : objectKind_(objectKind), object_(object), description_(hostCopyOrThrow(description)) {}

checksumItem::~checksumItem() {
    switch (valueKind_) {
    case kText:
    case kBytesText:
    case kWideText:
        utFree(value_.owned);
        break;
    case kArray:
    case kUddArray:
    case kKcosArray:
        vxDestroyArray(static_cast<vxArray*>(value_.owned));
        break;
    case kInfoValue:
        delete static_cast<pxChecksumInfoValue*>(value_.owned);
        break;
    case kNoValue:
    case kDouble:
        break;
    }
    utFree(description_);
}

char const* checksumItem::textValue() const noexcept {
    return valueKind_ == kText || valueKind_ == kBytesText ? static_cast<char*>(value_.owned)
                                                           : nullptr;
}

wchar_t const* checksumItem::wideTextValue() const noexcept {
    return valueKind_ == kWideText ? static_cast<wchar_t*>(value_.owned) : nullptr;
}

vxArray const* checksumItem::arrayValue() const noexcept {
    return valueKind_ == kArray || valueKind_ == kUddArray || valueKind_ == kKcosArray
               ? static_cast<vxArray*>(value_.owned)
               : nullptr;
}

pxChecksumInfoValue const* checksumItem::infoValue() const noexcept {
    return valueKind_ == kInfoValue ? static_cast<pxChecksumInfoValue*>(value_.owned) : nullptr;
}

void checksumItem::setDouble(double value) noexcept {
    if (valueKind_ == kNoValue) {
        valueKind_ = kDouble;
        value_.number = value;
    }
}

void checksumItem::adoptText(ValueKind kind, char* text) noexcept {
    if (valueKind_ != kNoValue || text == nullptr || (kind != kText && kind != kBytesText)) {
        utFree(text);
        return;
    }
    valueKind_ = kind;
    value_.owned = text;
}

void checksumItem::adoptWideText(wchar_t* text) noexcept {
    if (valueKind_ != kNoValue || text == nullptr) {
        utFree(text);
        return;
    }
    valueKind_ = kWideText;
    value_.owned = text;
}

void checksumItem::adoptArray(ValueKind kind, vxArray* array) noexcept {
    if (valueKind_ != kNoValue || array == nullptr ||
        (kind != kArray && kind != kUddArray && kind != kKcosArray)) {
        vxDestroyArray(array);
        return;
    }
    valueKind_ = kind;
    value_.owned = array;
}

void checksumItem::adoptInfoValue(std::unique_ptr<pxChecksumInfoValue> value) noexcept {
    if (valueKind_ != kNoValue || value == nullptr) {
        return;
    }
    valueKind_ = kInfoValue;
    value_.owned = value.release();
}

// ---- pxChecksumInfoRec: life and flags

pxChecksumInfoRec::pxChecksumInfoRec(pxChecksumInfoContext const* context) : context_(context) {}

pxChecksumInfoRec::~pxChecksumInfoRec() = default;

void pxChecksumInfoRec::clear() {
    accumulator_.clear();
    unique_ = false;
    blockerIds_.clear();
    saveDetails_ = false;
    printDetails_ = false;
    detailsOn_ = false;
}

void pxChecksumInfoRec::setSystemName(std::wstring const& name) {
    if (&name != &systemName_) {
        systemName_ = name;
    }
}

void pxChecksumInfoRec::getChecksumValue(pxChecksumValue* out) {
    *out = pxChecksumValue(accumulator_.getValueAndReset());
}

std::wstring pxChecksumInfoRec::_getRelBlockPath(PXBlock const* block) const {
    return context_->getRelativeBlockPath(block, systemName_);
}

void pxChecksumInfoRec::feedInfoValue(pxChecksumInfoValue const* value) {
    value->addToPxChecksumRec(&accumulator_);
}

// ---- Saved items

void pxChecksumInfoRec::appendItem(checksumItem::ObjectKind kind, void const* object,
                                   char const* description) {
    auto item = std::make_unique<checksumItem>(kind, object, description);
    detailItems_.push_back(std::move(item));
}

checksumItem& pxChecksumInfoRec::lastItem() {
    return *detailItems_.back();
}

void pxChecksumInfoRec::_saveDescriptionAndObject(char const* description, PXBlock const* block) {
    appendItem(checksumItem::kBlock, block, description);
}

void pxChecksumInfoRec::_saveDescriptionAndObject(char const* description, PXCompBD const* compBD) {
    appendItem(checksumItem::kCompiledBD, compBD, description);
}

void pxChecksumInfoRec::_saveDescriptionAndObject(char const* description, pxPort const* port) {
    appendItem(checksumItem::kPort, port, description);
}

void pxChecksumInfoRec::_saveValue(double value) {
    lastItem().setDouble(value);
}

void pxChecksumInfoRec::_saveValue(char const* text) {
    checksumItem& item = lastItem();
    item.adoptText(checksumItem::kText, hostCopyOrThrow(text));
}

void pxChecksumInfoRec::_saveValue(wchar_t const* text) {
    checksumItem& item = lastItem();
    wchar_t* const copy = pxsvStrdup(text == nullptr ? L"" : text);
    if (copy == nullptr) {
        throw fl::except::bad_alloc();
    }
    item.adoptWideText(copy);
}

void pxChecksumInfoRec::_saveValue(void const* bytes, std::size_t count) {
    checksumItem& item = lastItem();
    std::string const text = pxu::detail::checksumBytesText(bytes, count);
    item.adoptText(checksumItem::kBytesText, hostCopyOrThrow(text.c_str()));
}

void pxChecksumInfoRec::_saveValue(vxArray const* array) {
    checksumItem& item = lastItem();
    if (omIsKCOS(array)) {
        vxArray* const external = kcosConvertArrayToExternal(array);
        vxSetArrayScope(external, vxScopeKept);
        item.adoptArray(checksumItem::kKcosArray, external);
        return;
    }
    vxArray* const copy = vxCreateDeepCopy(array);
    vxSetArrayScope(copy, vxScopeKept);
    item.adoptArray(checksumItem::kArray, copy);
}

void pxChecksumInfoRec::_saveValue(UDInterface* object, PxUDDChecksumMode) {
    checksumItem& item = lastItem();
    UDInterfaceType const* const type = UDInterfaceType::getType();
    if (type == nullptr) {
        return;
    }
    vxArray* const array = type->toKorva(object);
    vxSetArrayScope(array, vxScopeKept);
    item.adoptArray(checksumItem::kUddArray, array);
}

void pxChecksumInfoRec::_saveValue(pxChecksumInfoValue const* value) {
    checksumItem& item = lastItem();
    item.adoptInfoValue(value->valueCopy());
}

void pxChecksumInfoRec::_saveValue(pxReuseBlockerType type, pxsvString const& text) {
    checksumItem& item = lastItem();
    std::string const reason = pxGetReuseBlockerReason(type, text).get_converted_lcp_str();
    item.adoptText(checksumItem::kText, hostCopyOrThrow(reason.c_str()));
}
