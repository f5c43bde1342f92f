// Model checksums: finished checksum values, their ordering, hashing and host array forms.
#include "px_utility/core_util/array_helpers.hpp"
#include "px_utility/core_util/checksum_info.hpp"

#include "fl/except.hpp"
#include "kcos/kcos_array.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "vx/vx_scope.hpp"

#include <cstring>
#include <exception>
#include <functional>
#include <utility>

// Sorting and hashing many values reads one cache line of each.
static_assert(sizeof(pxChecksumInfoValue) <= 64, "a value fits a cache line");

pxChecksumInfoValue::pxChecksumInfoValue(pxChecksumInfoContext const* context) noexcept
    : context_(context) {}

pxChecksumInfoValue::pxChecksumInfoValue(pxChecksumInfoRec& record)
    : unique_(record.unique_), systemName_(record.systemName_), context_(record.context_) {
    if (!record.blockerIds_.empty() || !record.detailItems_.empty()) {
        collected_ = std::make_unique<Collected>();
    }
    // Nothing below can fail, so the record is either left whole (the name copy or the side
    // block threw) or fully handed over.
    record.getChecksumValue(&value_);
    if (collected_) {
        record.handOffReuseBlockers(collected_->blockerIds);
        record.handOffDetails(collected_->details);
    }
}

pxChecksumInfoValue::~pxChecksumInfoValue() = default;

// Local statics, so that a value used while other files' statics are made still finds them.
std::vector<int> const& pxChecksumInfoValue::getReuseBlockerIds() const noexcept {
    static std::vector<int> const none;
    return collected_ ? collected_->blockerIds : none;
}

pxChecksumItemList const& pxChecksumInfoValue::getDetailItems() const noexcept {
    static pxChecksumItemList const none;
    return collected_ ? collected_->details : none;
}

pxChecksumItemList pxChecksumInfoValue::takeDetailItems() noexcept {
    pxChecksumItemList items;
    if (collected_) {
        items.swap(collected_->details);
    }
    return items;
}

void pxChecksumInfoValue::handOffReuseBlockers(std::vector<int>& ids) {
    if (!collected_) {
        if (ids.empty()) {
            return;
        }
        collected_ = std::make_unique<Collected>();
    }
    collected_->blockerIds.swap(ids);
}

bool pxChecksumInfoValue::isEqualTo(pxChecksumInfoValue const* other) const noexcept {
    return !unique_ && !other->unique_ && value_ == other->value_;
}

int pxChecksumInfoValue::compareEqualValues(pxChecksumInfoValue const* other) const noexcept {
    if (!unique_ && !other->unique_) {
        return 0;
    }
    if (unique_ != other->unique_) {
        return unique_ ? 1 : -1;
    }
    if (this == other) {
        return 1;
    }
    std::vector<int> const& ids = getReuseBlockerIds();
    std::vector<int> const& otherIds = other->getReuseBlockerIds();
    bool const mine = !ids.empty();
    bool const theirs = !otherIds.empty();
    if (mine != theirs) {
        return mine ? 1 : -1;
    }
    if (mine && ids.front() != otherIds.front()) {
        return ids.front() < otherIds.front() ? -1 : 1;
    }
    return std::less<pxChecksumInfoValue const*>()(this, other) ? -1 : 1;
}

void pxChecksumInfoValue::addToPxChecksumRec(pxChecksumRec* accumulator) const {
    accumulator->addToChecksum(value_);
    accumulator->addToChecksum(unique_ ? 1.0 : 0.0);
}

void pxChecksumInfoValue::addBlockersToRec(pxChecksumInfoRec* record) const {
    std::vector<int> const& ids = getReuseBlockerIds();
    record->blockerIds_.insert(record->blockerIds_.end(), ids.begin(), ids.end());
}

void pxChecksumInfoValue::print() const {
    pxPrintf("<CSDBG>" PX_CHECKSUM_VALUE_FORMAT "\n", static_cast<unsigned int>(value_.word[0]),
             static_cast<unsigned int>(value_.word[1]), static_cast<unsigned int>(value_.word[2]),
             static_cast<unsigned int>(value_.word[3]));
    pxPrintf("<CSDBG>isUnique: %s\n", unique_ ? "true" : "false");
}

std::unique_ptr<pxChecksumInfoValue> pxChecksumInfoValue::valueCopy() const {
    std::unique_ptr<pxChecksumInfoValue> copy(new pxChecksumInfoValue(context_));
    copy->value_ = value_;
    copy->unique_ = unique_;
    copy->systemName_ = systemName_;
    if (collected_ && !collected_->blockerIds.empty()) {
        copy->collected_ = std::make_unique<Collected>();
        copy->collected_->blockerIds = collected_->blockerIds;
    }
    return copy;
}

namespace {

using matrix::unique_vxarray_ptr;

// Runs build; a standard exception it throws becomes the host's out-of-memory exception.
template <class Build> vxArray* buildOrThrowOutOfMemory(Build&& build) {
    try {
        return build();
    } catch (std::exception const&) {
        pxsvThrowIExceptionFromDiagnostic(pxsvCreateOutOfMemoryDiagnostic(), nullptr);
    }
}

unique_vxarray_ptr valueArray(pxChecksumValue const& value) {
    unique_vxarray_ptr array(vxCreateNumericMatrix(4, 1, vxUint32Class, vxReal));
    std::memcpy(vxGetData(array.get()), value.word, sizeof value.word);
    return array;
}

// Puts value into field of element index of structure (which takes it over).
void setField(vxArray* structure, std::size_t index, char const* field, unique_vxarray_ptr value) {
    vxSetField(structure, index, field, value.get());
    value.release();
}

unique_vxarray_ptr structureForm(pxChecksumValue const& value, bool unique) {
    char const* const fields[] = {"Value", "MarkedUnique"};
    unique_vxarray_ptr s(vxCreateStructMatrix(1, 1, 2, fields));
    setField(s.get(), 0, "Value", valueArray(value));
    setField(s.get(), 0, "MarkedUnique", unique_vxarray_ptr(vxCreateLogicalScalar(unique)));
    return s;
}

std::string itemHandle(pxChecksumInfoContext const* context, checksumItem const& item) {
    switch (item.objectKind()) {
    case checksumItem::kBlock:
        return ConvertUStringToStdString(
            context->getBlockHandle(static_cast<PXBlock const*>(item.object())), true);
    case checksumItem::kPort:
        return context->getPortHandle(static_cast<pxPort const*>(item.object()));
    case checksumItem::kCompiledBD:
        return context->getCompiledBDHandle(static_cast<PXCompBD const*>(item.object()));
    case checksumItem::kNoObject:
        break;
    }
    return std::string();
}

// The "Value" of a saved item; null for a kind that has none.
unique_vxarray_ptr itemValue(checksumItem const& item) {
    switch (item.valueKind()) {
    case checksumItem::kNoValue:
        return matrix::create("");
    case checksumItem::kDouble:
        return unique_vxarray_ptr(vxCreateDoubleScalar(item.doubleValue()));
    case checksumItem::kText:
    case checksumItem::kBytesText:
        return matrix::create(item.textValue());
    case checksumItem::kArray:
    case checksumItem::kUddArray:
        return unique_vxarray_ptr(vxCreateDeepCopy(item.arrayValue()));
    case checksumItem::kKcosArray:
        return unique_vxarray_ptr(kcosConvertArrayToExternal(item.arrayValue()));
    case checksumItem::kInfoValue: {
        pxChecksumInfoValue const* v = item.infoValue();
        return structureForm(v->getValue(), v->isUnique());
    }
    case checksumItem::kWideText:
        return unique_vxarray_ptr(vxCreateString_UTF16(item.wideTextValue()));
    }
    return nullptr;
}

} // namespace

vxArray* pxChecksumInfoValue::getAsVxArray() const {
    return buildOrThrowOutOfMemory([&] {
        unique_vxarray_ptr s = structureForm(value_, unique_);
        vxSetArrayScope(s.get(), vxScopeKept);
        return s.release();
    });
}

vxArray* pxChecksumInfoValue::getDetails() const {
    return buildOrThrowOutOfMemory([&] {
        char const* const fields[] = {"Handle", "Identifier", "Value"};
        unique_vxarray_ptr s(vxCreateStructMatrix(getDetailItems().size(), 1, 3, fields));
        std::size_t i = 0;
        for (auto const& item : getDetailItems()) {
            setField(s.get(), i, "Handle", matrix::create(itemHandle(context_, *item)));
            setField(s.get(), i, "Identifier", matrix::create(item->description()));
            if (unique_vxarray_ptr value = itemValue(*item)) {
                setField(s.get(), i, "Value", std::move(value));
            }
            ++i;
        }
        vxSetArrayScope(s.get(), vxScopeKept);
        return s.release();
    });
}

matrix::unique_vxarray_ptr pxCreateVxArrayFromChecksumValue(pxChecksumValue const& value) {
    try {
        unique_vxarray_ptr array = valueArray(value);
        vxSetArrayScope(array.get(), vxScopeKept);
        return array;
    } catch (std::bad_alloc const&) {
        throw fl::except::bad_alloc();
    }
}

void pxGetChecksumValue(vxArray const* array, pxChecksumValue& value) {
    std::memcpy(value.word, vxGetData(array), sizeof value.word);
}

bool pxCmpChecksumValues(vxArray const* a, vxArray const* b) {
    return std::memcmp(vxGetData(vxGetField(a, 0, "Value")), vxGetData(vxGetField(b, 0, "Value")),
                       4 * sizeof(std::uint32_t)) == 0;
}
