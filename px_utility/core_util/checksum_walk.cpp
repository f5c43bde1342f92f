// Model checksums: the traversal of host arrays (and the objects they hold) into the digest.
#include "px_utility/core_util/checksum_walk_internal.hpp"

#include "px_utility/core_util/px_data_prop_info.hpp"
#include "px_utility/core_util/udd_diagnostic_internal.hpp"
#include "px_utility/core_util/udd_helpers.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/udd_services.hpp"
#include "pxsv/vx_services.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace pxu {

// Folds host arrays, and the kcos and UDD objects they hold, into a checksum record by walking
// them depth first on an explicit stack of frames. The fold methods note the stack depth, enter
// the starting item and let run work until the stack is back at that depth; entering an item
// either feeds it completely or pushes a frame for what is left of it. Everything fed goes through
// the feeder, which also reports it to an observer if there is one. The visited set is shared by
// the whole walk, so an object reached twice is expanded once. The free functions at the end
// attach an observer.
ChecksumObserver::~ChecksumObserver() = default;

// Writes the first max bytes of an item, or all of it when it is shorter, and returns the number
// written. Numbers and words are laid out low byte first, so the result does not depend on how the
// machine stores them.
std::size_t ChecksumObserver::bytesOf(ChecksumItem const& item, unsigned char* out,
                                      std::size_t max) {
    std::size_t const n = std::min(item.size, max);
    // Leaves before any copy, because an empty block item may carry a null pointer and memcpy must
    // not be given one.
    if (n == 0) {
        return 0;
    }
    switch (item.kind) {
    case ChecksumItemKind::kClassId:
        detail::storeLittleEndian(out, item.classId, n);
        break;
    case ChecksumItemKind::kDouble: {
        std::uint64_t bits;
        std::memcpy(&bits, &item.number, sizeof bits);
        detail::storeLittleEndian(out, bits, n);
        break;
    }
    case ChecksumItemKind::kText:
        std::memcpy(out, item.text, n);
        break;
    case ChecksumItemKind::kWideText:
        // Each character yields two bytes, low byte first, and bits above the sixteenth are
        // dropped: 0x0041 becomes 41 00. With max 3, the output ends after the low byte of the
        // second character.
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(item.wideText[i / 2]) >>
                                                (8 * (i % 2)));
        }
        break;
    case ChecksumItemKind::kBytes:
        std::memcpy(out, item.bytes, n);
        break;
    case ChecksumItemKind::kValue:
        // The item points at 32-bit words, so byte i is taken from word i / 4: for i = 5 that is
        // word 1 shifted right by 8, its second-lowest byte.
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<unsigned char>(
                static_cast<std::uint32_t const*>(item.bytes)[i / 4] >> (8 * (i % 4)));
        }
        break;
    }
    return n;
}

namespace detail {

namespace {

// Value-initialises the item, so that members the caller does not set for its kind hold no
// leftover stack data.
ChecksumItem itemOf(ChecksumItemKind kind, std::size_t size) {
    ChecksumItem item{};
    item.kind = kind;
    item.size = size;
    return item;
}

// Whether an element of this class takes part in a kcos array's checksum, tested in this order:
// enumerations do; classes without a package do not; then value objects, user data and block
// paths (by class), and the classes of three packages (exact names) do.
bool kcosClassTakesPart(kcos::COSClass const* cls) {
    if (cls == nullptr) {
        return false;
    }
    // Must come before the package test: an enumeration takes part even when its class has no
    // package.
    if (cls->isEnumeration()) {
        return true;
    }
    kcos::COSPackage const* const package = cls->getPackage();
    if (package == nullptr) {
        return false;
    }
    // Built once, on the first call that gets this far, and reused for every later element.
    static kcos::COSNameID const valueBase("Plexa.KCOSValueBaseObject");
    static kcos::COSNameID const userData("Plexa.UserData");
    static kcos::COSNameID const blockPath("Plexa.BlockPath");
    static kcos::COSNameID const packages[] = {kcos::COSNameID("Plexa.SoftwareTarget"),
                                               kcos::COSNameID("Plexa.DistributedTarget"),
                                               kcos::COSNameID("Plexa.SimulationData")};
    // The first two tests accept derived classes as well, while the block path test compares the
    // class's own name, so a class derived from it has to qualify some other way.
    if (cls->isA(valueBase) || cls->isA(userData) || cls->getName() == blockPath) {
        return true;
    }
    return std::find(std::begin(packages), std::end(packages), package->getName()) !=
           std::end(packages);
}

// Asks for the array of the slot kSlotsAhead after next while next is folded, so that a long
// run of small values streams from memory instead of waiting for each array in turn. The host
// allocates a small array's record, data block and data one after another, so they usually lie
// together and the first kPrefetchBytes from the record cover all that folding reads of them.
// A prefetch never faults; one that reaches past the array costs only memory traffic.
void prefetchSlot(vxArray const* const* next, vxArray const* const* end) {
    constexpr std::ptrdiff_t kSlotsAhead = 16;
    constexpr std::size_t kCacheLine = 64;
    constexpr std::size_t kPrefetchBytes = 5 * kCacheLine;
    // The strict comparison keeps the look-ahead inside the slots: with 17 left, next[16] is the
    // last one, while with 16 left it would be end itself. The final 16 slots of a run are
    // therefore folded without a new prefetch.
    if (end - next > kSlotsAhead) {
        // A slot may be null, in which case there is nothing to ask for.
        if (auto const* const array = reinterpret_cast<char const*>(next[kSlotsAhead])) {
            for (std::size_t at = 0; at < kPrefetchBytes; at += kCacheLine) {
                __builtin_prefetch(array + at);
            }
        }
    }
}

} // namespace

// Feeds the identifier as four raw bytes, low byte first.
void ChecksumFeeder::classId(std::uint32_t id) {
    unsigned char bytes[4];
    storeLittleEndian(bytes, id, 4);
    rec_.addn(bytes, sizeof bytes);
    if (observer_ != nullptr) {
        ChecksumItem item = itemOf(ChecksumItemKind::kClassId, 4);
        item.classId = id;
        observer_->onItem(item);
    }
}

void ChecksumFeeder::classIdAndNumber(std::uint32_t id, double value) {
    // An observer has to see two separate items, so the combined feed below is used only when
    // nobody is watching.
    if (observer_ != nullptr) {
        classId(id);
        number(value);
        return;
    }
    // The two items in one feed: the identifier, then the double's image. The 12 bytes are
    // written as the 8- and 4-byte words the digest's copy reads them as, so the copy takes
    // them straight from the stores instead of waiting for them to reach the cache.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char bytes[12];
    // The first word holds the identifier and the low half of the double, the second the high
    // half. For identifier 6 and value 1.0 (0x3FF0000000000000) the bytes are 06 00 00 00, 00 00
    // 00 00, 00 00 F0 3F.
    storeLittleEndian(bytes, id | (bits << 32), 8);
    storeLittleEndian(bytes + 8, bits >> 32, 4);
    rec_.addn(bytes, sizeof bytes);
}

void ChecksumFeeder::number(double value) {
    rec_.addToChecksum(value);
    if (observer_ != nullptr) {
        ChecksumItem item = itemOf(ChecksumItemKind::kDouble, 8);
        item.number = value;
        observer_->onItem(item);
    }
}

// Passes the pointer to the record as it is, null included; the observer is shown a null text as
// an empty one. The length is measured only when there is an observer.
void ChecksumFeeder::text(char const* text) {
    rec_.addToChecksum(text);
    if (observer_ != nullptr) {
        std::size_t const n = text == nullptr ? 0 : std::strlen(text);
        ChecksumItem item = itemOf(ChecksumItemKind::kText, n);
        item.text = text == nullptr ? "" : text;
        observer_->onItem(item);
    }
}

// Works as text does, but the size reported to the observer is two bytes per character, whatever
// the width of wchar_t, to match what bytesOf writes.
void ChecksumFeeder::wideText(wchar_t const* text) {
    rec_.addToChecksum(text);
    if (observer_ != nullptr) {
        std::size_t const n = text == nullptr ? 0 : std::wcslen(text);
        ChecksumItem item = itemOf(ChecksumItemKind::kWideText, 2 * n);
        item.wideText = text == nullptr ? L"" : text;
        observer_->onItem(item);
    }
}

void ChecksumFeeder::block(void const* bytes, std::size_t size, char const* role) {
    // A null block counts as empty whatever size the caller gave, so neither the record nor the
    // observer is told to read from it.
    if (bytes == nullptr) {
        size = 0;
    }
    rec_.addToChecksum(bytes, size);
    if (observer_ != nullptr) {
        ChecksumItem item = itemOf(ChecksumItemKind::kBytes, size);
        item.bytes = bytes;
        item.role = role;
        observer_->onItem(item);
    }
}

void ChecksumFeeder::value(pxChecksumValue const& value) {
    rec_.addToChecksum(value);
    if (observer_ != nullptr) {
        ChecksumItem item = itemOf(ChecksumItemKind::kValue, sizeof value.word);
        item.bytes = value.word;
        observer_->onItem(item);
    }
}

// A frame that has been moved from holds two null pointers, so only the last owner gives the value
// back, through the property info it was read from.
ChecksumWalk::KcosValueFrame::~KcosValueFrame() {
    vxDestroyArray(array_);
    if (value_ != nullptr) {
        info_->releaseValue(value_);
    }
}

ChecksumWalk::UddValueFrame::~UddValueFrame() {
    vxDestroyArray(array_);
    // Tests the flag and not the pointer, since a null value needs its release too; moving the
    // frame clears the flag, so the release happens once.
    if (held_) {
        object_->release(client_, info_, value_);
    }
}

// Steps past the entry before it is folded, so the walk resumes with the following one. A frame
// that holds an object or a converted array has no vector and reports the end at once, which makes
// run pop it.
bool ChecksumWalk::UddValueFrame::nextEntry(UDInterface*& entry) {
    if (vector_ == nullptr || next_ >= vector_->getSize()) {
        return false;
    }
    entry = vector_->get(next_++);
    return true;
}

ChecksumWalk::~ChecksumWalk() {
    popTo(0);
}

// Removes frames from the top because upper frames point into what lower ones own: a slots frame
// may read an array that the value frame beneath it destroys. The vector's own destructor promises
// no such order.
void ChecksumWalk::popTo(std::size_t size) noexcept {
    while (stack_.size() > size) {
        stack_.pop_back();
    }
}

void ChecksumWalk::foldArray(vxArray const* array) {
    if (array == nullptr) {
        return;
    }
    // The depth on entry marks where this fold began; run stops there and leaves frames opened
    // earlier alone.
    std::size_t const base = stack_.size();
    enter(array);
    runConvertingUddExceptions(base);
}

// Starts at the element count and feeds no class identifier, unlike foldArray on the same array.
// The array must not be null, as its count is read straight away.
void ChecksumWalk::foldKcosArray(vxArray const* array) {
    std::size_t const base = stack_.size();
    enterKcosArray(array);
    runConvertingUddExceptions(base);
}

void ChecksumWalk::foldKcosProperty(kcos::COSInterface* object, kcos::COSInterface* property) {
    std::size_t const base = stack_.size();
    enterKcosProperty(object, property);
    runConvertingUddExceptions(base);
}

void ChecksumWalk::foldUddObject(UDInterface* object, UDDatabaseClient* client,
                                 PxUDDChecksumMode mode, bool convert) {
    std::size_t const base = stack_.size();
    if (convert) {
        // An entry frame without a handle: it owns nothing and only marks that UDD exceptions are
        // to be converted. It lies below the object's frames, so it stays open until they are all
        // done.
        stack_.emplace_back(UddEntryFrame{});
    }
    enterUddObject(object, client, mode);
    runConvertingUddExceptions(base);
}

// Opens no entry frame itself, so a UDD exception leaves unchanged unless an opaque array further
// down has opened one.
void ChecksumWalk::foldUddProperty(UDInterface* object, UDDatabaseClient* client, UDPropInfo* info,
                                   PxUDDChecksumMode mode) {
    std::size_t const base = stack_.size();
    enterUddProperty(object, client, info, mode);
    runConvertingUddExceptions(base);
}

void ChecksumWalk::enterUddObject(UDInterface* object, UDDatabaseClient* client,
                                  PxUDDChecksumMode mode) {
    // The identity is the underlying object, not the interface pointer, so two handles to one
    // object count as the same. It is recorded before any property is folded, which is what ends a
    // cycle back to this object.
    if (object == nullptr || !visited_.insert(object->getObject())) {
        return;
    }
    UDDatabaseClass const* const cls = object->getDatabaseClass();
    UDInterface* const container = cls == nullptr ? nullptr : cls->getPropertyContainer();
    // Feeds nothing by itself. The frame starts with the class's properties; run switches the
    // iterator to the instance's own when these are used up.
    stack_.push_back(
        UddObjectFrame{object, client, mode, UDBreadthOnlyIterator(container, false), false});
}

void ChecksumWalk::enterUddProperty(UDInterface* object, UDDatabaseClient* client, UDPropInfo* info,
                                    PxUDDChecksumMode mode) {
    if (info == nullptr) {
        return;
    }
    // By default the serialize access decides. In functional mode a property info that opts out of
    // that rule decides for itself, in either direction: a property that is not serialized but is
    // marked for the functional checksum is folded in that mode and left out in the default one.
    bool takesPart = info->isSerializeAccess();
    if (mode == PX_UDD_CHECKSUM_FUNCTIONAL) {
        auto const* const plexa = dynamic_cast<PxDataPropInfo const*>(info);
        if (plexa != nullptr && !plexa->useDefaultRuleToAddToChecksum()) {
            takesPart = plexa->isUsedInFunctionalChecksum();
        }
    }
    if (!takesPart) {
        return;
    }
    UDDataType* const type = info->getDataType(object);
    // The value is read before anything is fed, so a property that cannot be read leaves no trace
    // in the digest, not even its name.
    UDErrorStatus status;
    void* const value = object->getE(client, info, &status);
    if (status.getNumberOfErrors() != 0) {
        return; // unreadable: nothing fed, nothing handed out
    }
    // Owns the value from here on: each return below, and an exception from a feed, releases it
    // through the frame's destructor.
    UddValueFrame frame(object, client, info, value);
    // Name and type go in ahead of the value, so equal values under different properties feed
    // differently. They are also all that remains of a property whose object was already visited.
    feed_.text(info->getName());
    feed_.text(type == nullptr ? "" : type->getName());
    if (type == nullptr) {
        return;
    }
    if (dynamic_cast<UDInterfaceType const*>(type) != nullptr) {
        // The frame goes onto the stack first, so the object stays held until the frames above it
        // have been folded and popped.
        stack_.push_back(std::move(frame));
        enterUddObject(static_cast<UDInterface*>(value), client, mode);
        return;
    }
    if (dynamic_cast<UDInterfaceVectorType const*>(type) != nullptr) {
        // A null vector opens no frame; the local frame releases the value on return.
        if (value != nullptr) {
            frame.walkVector(static_cast<Vector*>(value), mode);
            stack_.push_back(std::move(frame));
        }
        return;
    }
    // The one-value types: a value is always present for them (nothing is fed without one).
    if (dynamic_cast<DoubleDataType const*>(type) != nullptr) {
        if (value != nullptr) {
            feed_.number(*static_cast<double const*>(value));
        }
        return;
    }
    if (dynamic_cast<BooleanDataType const*>(type) != nullptr ||
        dynamic_cast<OnOffBooleanType const*>(type) != nullptr || type == getPXSVBooleanType()) {
        // Read as a single byte and fed as a double, so true gives 1.0.
        if (value != nullptr) {
            feed_.number(static_cast<double>(*static_cast<unsigned char const*>(value)));
        }
        return;
    }
    if (dynamic_cast<IntDataType const*>(type) != nullptr || type == getPXSVIntType() ||
        type->isIntegerStorage()) {
        // Read as a 32-bit integer; a double holds each such value exactly, so different integers
        // stay different.
        if (value != nullptr) {
            feed_.number(static_cast<double>(*static_cast<std::int32_t const*>(value)));
        }
        return;
    }
    if (dynamic_cast<StringType const*>(type) != nullptr) {
        if (value != nullptr) {
            feed_.text(static_cast<char const*>(value));
        }
        return;
    }
    // Any type not handled above is folded through a host array made from its value. If no array
    // results, the name and type are all that is fed.
    vxArray* const array = uddtConvertToKorva(type, value);
    if (array == nullptr) {
        return;
    }
    // The frame takes the array before it is pushed, so the array is destroyed even if growing the
    // stack throws. It must lie below whatever enter opens, since those frames read from the
    // array.
    frame.holdArray(array);
    stack_.push_back(std::move(frame));
    enter(array);
}

// UDD code throws exceptions by pointer, so the handler receives an Exception* that somebody has
// to delete. Either the same pointer is thrown on to an outer handler, or it goes into a
// unique_ptr and is replaced by a host exception.
void ChecksumWalk::runConvertingUddExceptions(std::size_t base) {
    try {
        run(base);
    } catch (Exception* e) {
        // Converted only below a UDD entry (an opaque UDD value, or a UDD object folded from
        // the top); the frames are still open here and released when the walk unwinds.
        bool const underUdd = std::any_of(stack_.begin(), stack_.end(), [](Frame const& f) {
            return std::holds_alternative<UddEntryFrame>(f);
        });
        if (!underUdd) {
            throw;
        }
        pxsvDiagnosticImpl* const d = diagnosticFromUDDException(std::unique_ptr<Exception>(e));
        pxsvThrowIExceptionFromDiagnostic(d, nullptr);
    }
}

void ChecksumWalk::enterKcosArray(vxArray const* a) {
    std::size_t const count = a->get_number_of_elements();
    // The count covers all elements, also those skipped later: three elements with one deleted
    // feed 3.0 and then at most two objects.
    feed_.number(static_cast<double>(count));
    if (count != 0) {
        stack_.emplace_back(KcosArrayFrame{a, 0, count});
    }
}

// Passes over elements that do not take part until one opens an object frame or none is left. The
// position moves on before the element is examined, so the next call continues after it.
bool ChecksumWalk::stepKcosArray(KcosArrayFrame& frame) {
    while (frame.next < frame.count) {
        vxArray const* const array = frame.array;
        kcos::COSInterfacePtr element = omGetArrayElement(array, frame.next++);
        if (!element || element->isDeleted()) {
            continue;
        }
        kcos::COSClass const* const cls = element->getClass();
        // The class test comes first, so an element that does not take part never enters the
        // visited set.
        if (!kcosClassTakesPart(cls) || !visited_.insert(element.get())) {
            continue;
        }
        feed_.text(cls->getName().c_str());
        if (cls->isEnumeration()) {
            // The names come from the array as a whole, not just from the current element, and are
            // fed again for each enumeration element not visited before.
            std::size_t const n = omGetNumberOfElementsInUnderlyingArray(array);
            for (std::size_t j = 0; j < n; ++j) {
                feed_.text(cls->getEnumerationElementName(array, j));
            }
        }
        // The attaching constructor is the visitor's own, open to the walk alone.
        std::unique_ptr<KcosChecksumVisitor> visitor(new KcosChecksumVisitor(element, *this));
        // Collects the class's properties first and the instance's own after them. They are folded
        // later, one at a time, by run, so this order decides the order of the feeds.
        cls->visitProperties(*visitor);
        kcos::COSIterator instance(element.get());
        while (instance.hasMoreElements()) {
            visitor->visit(instance.nextElement().get());
        }
        // frame is not used after this: the push may move it.
        stack_.emplace_back(KcosObjectFrame{std::move(visitor), 0});
        return true;
    }
    return false;
}

// Leaves before feeding anything when the property is transient, dependent, hidden, constant or
// has no read access. Otherwise name and type are fed even if the value cannot be converted.
void ChecksumWalk::enterKcosProperty(kcos::COSInterface* object, kcos::COSInterface* property) {
    kcos::COSPropInfo const* const info = kcos::cosiToProp(property);
    if (info == nullptr || info->isTransient() || info->isDependent() || info->isHidden() ||
        info->isConstant() || info->getGetAccess() == kcos::COSAccessNone) {
        return;
    }
    feed_.text(info->getName());
    kcos::COSNameID const type = info->getDataType().getID();
    feed_.text(type.c_str());
    // Wraps the value as soon as it is read, so that it goes back on every way out, including a
    // conversion that throws.
    KcosValueFrame value(info, info->getValue(object));
    kcos::COSConversion const* const conversion =
        kcos::COSTypeRepository::getRepository().getConversion(kcos::anyTypeName(), type);
    vxArray* const array = conversion == nullptr ? nullptr : conversion->convert(value.value());
    if (array == nullptr) {
        return; // nothing more is fed; the value goes back here
    }
    value.holdArray(array);
    pxsvSetLocalScope(array);
    // Pushed before enter, so that the array outlives the frames that point into it; run pops this
    // frame once they are gone.
    stack_.push_back(std::move(value));
    enter(array);
}

// The array must not be null; callers filter that out. A leaf is fed completely here, and only an
// array with contents still to fold leaves a frame behind.
void ChecksumWalk::enter(vxArray const* a) {
    vxClassID const c = vxGetClassID(a);
    if (!feedRealScalar(a, c)) {
        enterOther(a, c);
    }
}

// The quick way for the commonest leaf: a real int32 scalar 5 feeds its class identifier and 5.0.
// The imaginary part is checked so that a complex scalar goes to enterOther, where both of its
// parts are fed.
bool ChecksumWalk::feedRealScalar(vxArray const* a, vxClassID c) {
    if (!isNumericClass(c) || a->get_number_of_elements() != 1 || vxGetImagData(a) != nullptr) {
        return false;
    }
    feed_.classIdAndNumber(static_cast<std::uint32_t>(c), vxGetScalar(a));
    return true;
}

void ChecksumWalk::enterOther(vxArray const* a, vxClassID c) {
    if (isNumericClass(c)) {
        void const* const imag = vxGetImagData(a); // null unless complex
        feed_.classId(static_cast<std::uint32_t>(c));
        // One byte count serves both blocks, as the real and imaginary parts are stored separately
        // and have equal length.
        std::size_t const n = vxGetElementSize(a) * vxGetNumNonZeroEl(a);
        feed_.block(vxGetData(a), n, "real data");
        if (imag != nullptr) {
            feed_.block(imag, n, "imaginary data");
        }
        if (vxIsSparse(a)) {
            feed_.block(vxGetIr(a), vxGetNzmax(a) * sizeof(vxIndex), "row indices");
            // A sparse array keeps one start per column and a closing end position, so three
            // columns give four entries.
            feed_.block(vxGetJc(a), (vxGetN(a) + 1) * sizeof(vxIndex), "column starts");
        }
        return;
    }
    // Comes before the switch, so an empty container, or a class with no case below, still
    // contributes its identifier.
    feed_.classId(static_cast<std::uint32_t>(c));
    switch (c) {
    case vxCharClass: {
        std::string const text = vxArrayToStdString(a);
        feed_.text(text.c_str());
        return;
    }
    case vxFunctionClass: {
        std::wstring const text = vxFunctionHandleToUString(vxGetFunctionHandle(a));
        feed_.wideText(text.c_str());
        return;
    }
    case vxCellClass:
    case vxStructClass:
    case vxObjectClass: {
        // A 2-element structure array with 3 fields has 6 slots, which lie one after another in
        // the data block. An empty container opens no frame.
        std::size_t const count = containerSlots(a, c);
        if (count != 0) {
            auto const* slots = static_cast<vxArray const* const*>(vxGetData(a));
            stack_.emplace_back(SlotsFrame{slots, slots + count});
        }
        return;
    }
    case vxOpaqueClass: {
        std::unique_ptr<UDInterface> held(getUDIfromMatrix(a));
        if (held != nullptr) {
            // The plain pointer is taken before the handle moves into the frame, as held is null
            // afterwards.
            UDInterface* const object = held.get();
            stack_.push_back(UddEntryFrame{std::move(held)});
            // Starts again with the internal client and the default mode, even when the array was
            // reached from an object folded in functional mode.
            enterUddObject(object, UDDatabaseClient::getInternalClient(), PX_UDD_CHECKSUM_DEFAULT);
        } else if (omIsKCOS(a)) {
            enterKcosArray(a);
        }
        return;
    }
    default:
        return;
    }
}

// Looks at the top frame, takes one step and starts over. A step may push frames and so move the
// whole stack; top and the pointers got from it must not be used after such a push. A frame is
// popped when it has nothing left.
void ChecksumWalk::run(std::size_t base) {
    while (stack_.size() > base) {
        Frame& top = stack_.back();
        if (auto* slots = std::get_if<SlotsFrame>(&top)) {
            // Leaves are folded in place; a nested container opens a frame above this one
            // (which may move this one, so the loop starts again from the top).
            bool opened = false;
            // Testing opened first matters: after a push slots may point to freed memory, and the
            // short circuit keeps it from being read.
            while (!opened && slots->next != slots->end) {
                prefetchSlot(slots->next, slots->end);
                vxArray const* const a = *slots->next++;
                if (a == nullptr) {
                    continue;
                }
                // enter's two steps, so that a scalar (the common slot) costs no more.
                vxClassID const c = vxGetClassID(a);
                if (feedRealScalar(a, c)) {
                    continue;
                }
                // Comparing the depth tells a leaf, which leaves the stack as it was, from a
                // container that opened a frame.
                std::size_t const before = stack_.size();
                enterOther(a, c);
                opened = stack_.size() != before;
            }
            if (!opened) {
                stack_.pop_back();
            }
        } else if (auto* elements = std::get_if<KcosArrayFrame>(&top)) {
            if (!stepKcosArray(*elements)) {
                stack_.pop_back();
            }
        } else if (auto* kobject = std::get_if<KcosObjectFrame>(&top)) {
            KcosChecksumVisitor const& visitor = *kobject->visitor;
            if (kobject->next == visitor.pending_.size()) {
                stack_.pop_back();
                continue;
            }
            // The visitor (and its queue) stays where it is while frames are pushed above.
            enterKcosProperty(visitor.object_.get(), visitor.pending_[kobject->next++].get());
        } else if (auto* udd = std::get_if<UddObjectFrame>(&top)) {
            if (udd->properties.hasMoreElements()) {
                // Taking the node moves the iterator on, so the frame continues with the following
                // property when the walk comes back to it.
                UDInterface* const node = udd->properties.nextElement();
                // Copies: the property may open frames above this one.
                UDInterface* const object = udd->object;
                UDDatabaseClient* const client = udd->client;
                PxUDDChecksumMode const mode = udd->mode;
                // A node that is not a property info becomes null in the cast, and
                // enterUddProperty ignores null.
                enterUddProperty(object, client, dynamic_cast<UDPropInfo*>(node->getObject()),
                                 mode);
            } else if (!udd->instancePhase) {
                // Set once, so the instance's properties get exactly one pass; when they run out,
                // the frame is popped.
                udd->instancePhase = true;
                udd->properties =
                    UDBreadthOnlyIterator(udd->object->getInstanceProperties(), false);
            } else {
                stack_.pop_back();
            }
        } else if (auto* value = std::get_if<UddValueFrame>(&top)) {
            UDInterface* entry = nullptr;
            if (value->nextEntry(entry)) {
                UDDatabaseClient* const client = value->client();
                // Null entries and objects already visited open nothing, and the next turn moves
                // on to the following entry.
                enterUddObject(entry, client, value->mode());
            } else {
                stack_.pop_back();
            }
        } else {
            // A kcos value frame whose array is folded, or a UDD entry whose object is.
            stack_.pop_back();
        }
    }
}

} // namespace detail
} // namespace pxu

// Uses a fresh visited set, so an object met in two separate calls is folded in both. Callers who
// want it folded once across calls pass their own set to the overload below.
void pxChecksumRec::addToChecksum(vxArray_tag const* array) {
    pxu::ChecksumVisitedSet visited;
    addToChecksum(array, visited);
}

void pxChecksumRec::addToChecksum(vxArray_tag const* array, pxu::ChecksumVisitedSet& visited) {
    pxu::detail::ChecksumWalk walk(*this, visited);
    walk.foldArray(array);
}

void pxChecksumRec::addKcosObjectToChecksum(vxArray_tag const* array,
                                            pxu::ChecksumVisitedSet& visited) {
    pxu::detail::ChecksumWalk walk(*this, visited);
    walk.foldKcosArray(array);
}

void pxChecksumRec::addToChecksum(UDInterface* object, PxUDDChecksumMode mode) {
    pxu::ChecksumVisitedSet visited;
    addToChecksum(object, mode, visited);
}

// Folds with the internal client and asks for conversion, so callers see host exceptions rather
// than UDD ones raised during the walk.
void pxChecksumRec::addToChecksum(UDInterface* object, PxUDDChecksumMode mode,
                                  pxu::ChecksumVisitedSet& visited) {
    pxu::detail::ChecksumWalk walk(*this, visited);
    walk.foldUddObject(object, UDDatabaseClient::getInternalClient(), mode, true);
}

// Uses the caller's client and visited set and asks for no conversion, so the caller must be ready
// for an Exception* to come through.
void pxChecksumRec::addUDDObjToChecksumRecursive(UDInterface* object, UDDatabaseClient* client,
                                                 pxu::ChecksumVisitedSet& visited,
                                                 PxUDDChecksumMode mode) {
    pxu::detail::ChecksumWalk walk(*this, visited);
    walk.foldUddObject(object, client, mode, false);
}

void pxChecksumRec::addUDDPropToChecksumRecursive(UDInterface* object, UDDatabaseClient* client,
                                                  pxu::ChecksumVisitedSet& visited,
                                                  UDPropInfo* prop, PxUDDChecksumMode mode) {
    pxu::detail::ChecksumWalk walk(*this, visited);
    walk.foldUddProperty(object, client, prop, mode);
}

// The observer travels inside the visited set; the walk takes it from there for its feeder, so no
// other call needs an extra parameter.
void pxuAddToChecksumObserved(pxChecksumRec& rec, UDInterface* object, PxUDDChecksumMode mode,
                              pxu::ChecksumObserver& observer) {
    pxu::ChecksumVisitedSet visited(&observer);
    rec.addToChecksum(object, mode, visited);
}

void pxuAddToChecksumObserved(pxChecksumRec& rec, vxArray_tag const* array,
                              pxu::ChecksumObserver& observer) {
    pxu::ChecksumVisitedSet visited(&observer);
    rec.addToChecksum(array, visited);
}

// A single value holds no objects, so this and the overloads below use a feeder directly, without
// a walk or a visited set.
void pxuAddToChecksumObserved(pxChecksumRec& rec, double value, pxu::ChecksumObserver& observer) {
    pxu::detail::ChecksumFeeder(rec, &observer).number(value);
}

void pxuAddToChecksumObserved(pxChecksumRec& rec, char const* text,
                              pxu::ChecksumObserver& observer) {
    pxu::detail::ChecksumFeeder(rec, &observer).text(text);
}

void pxuAddToChecksumObserved(pxChecksumRec& rec, wchar_t const* text,
                              pxu::ChecksumObserver& observer) {
    pxu::detail::ChecksumFeeder(rec, &observer).wideText(text);
}

// Reports the block with a null role, whereas blocks fed from an array are labelled.
void pxuAddToChecksumObserved(pxChecksumRec& rec, void const* bytes, std::size_t count,
                              pxu::ChecksumObserver& observer) {
    pxu::detail::ChecksumFeeder(rec, &observer).block(bytes, count, nullptr);
}

void pxuAddToChecksumObserved(pxChecksumRec& rec, pxChecksumValue const& value,
                              pxu::ChecksumObserver& observer) {
    pxu::detail::ChecksumFeeder(rec, &observer).value(value);
}
