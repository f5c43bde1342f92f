/// Explainable model checksums: the detail record, its saved items, and finished checksum values.
/// @file
#pragma once

#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_reuse_blocker.hpp"
#include "px_utility/pxu_export.h"

#include "pxsv/ustring.hpp"
#include "ut/ut_hash.hpp"
#include "vx/vx_array.hpp"
#include "vx/vx_matrix.hpp"

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

struct pxsvDiagnosticImpl;
/// The application's objects: the record only passes their pointers to its context.
class PXBlock;
class pxPort;
class PXCompBD;
namespace PxFcnCallMgr {
class PxCallGraphNode;
}

class pxChecksumInfoValue;

/// What the application supplies to a detail record: texts for its blocks, ports and compiled
/// block diagrams, and its reuse-blocker records. The record keeps a pointer to it and never
/// owns it; the context must outlive the record and every value taken from it. Exceptions the
/// operations throw pass through the record to its caller.
class PXU_EXPORT pxChecksumInfoContext {
public:
    pxChecksumInfoContext() = default;
    pxChecksumInfoContext(pxChecksumInfoContext const&) {}
    pxChecksumInfoContext& operator=(pxChecksumInfoContext const&) { return *this; }
    virtual ~pxChecksumInfoContext();

    /// Wide text identifying the block (the "Handle" of its saved items).
    virtual std::wstring getBlockHandle(PXBlock const* block) const = 0;
    /// The block's path relative to the system (block head lines).
    virtual std::wstring getRelativeBlockPath(PXBlock const* block,
                                              std::wstring const& systemName) const = 0;
    /// Narrow text identifying the port (the "Handle" of its saved items).
    virtual std::string getPortHandle(pxPort const* port) const = 0;
    /// Narrow text identifying the compiled block diagram (head lines and "Handle").
    virtual std::string getCompiledBDHandle(PXCompBD const* compBD) const = 0;
    /// Texts of a port head line: true prints "before after Port", false "before after number".
    /// before and after start empty and number at -1.
    virtual bool describePort(pxPort const* port, std::wstring const& systemName,
                              std::wstring& before, std::wstring& after, int& number) const = 0;
    /// The block's name, kept by the context (reuse-blocker prints).
    virtual pxsvString const& getBlockName(PXBlock const* block) const = 0;
    /// The call-graph node's name, kept by the context (reuse-blocker prints).
    virtual pxsvString const& getCallGraphNodeName(PxFcnCallMgr::PxCallGraphNode* node) const = 0;
    /// Creates the application's record of a blocker; its identifier, or -1 for none.
    virtual int createNewReuseBlocker(PXBlock const* block, pxReuseBlockerType type,
                                      pxsvString const& text) const = 0;
    /// Offers a blocker found at a call-graph node. Setting handled tells the record to do
    /// nothing more; a diagnostic stored in *diagnostic is handed to the record's caller.
    virtual void handleCallGraphReuseBlocker(PxFcnCallMgr::PxCallGraphNode* node,
                                             PXBlock const* block, pxReuseBlockerType type,
                                             pxsvDiagnosticImpl** diagnostic,
                                             bool& handled) const = 0;
};

/// One saved item of a detail record: the object it belongs to, its description and a copy of
/// its value. It owns the description and the value and frees them when destroyed.
class PXU_EXPORT checksumItem {
public:
    /// Object kinds.
    enum ObjectKind : int { kNoObject = 0, kBlock = 1, kPort = 2, kCompiledBD = 3 };
    /// Value kinds and what the item holds for each (freed with):
    enum ValueKind : int {
        kNoValue = 0,   ///< nothing
        kDouble = 1,    ///< a double
        kText = 2,      ///< narrow text (utFree)
        kArray = 3,     ///< deep copy of a host array (vxDestroyArray)
        kInfoValue = 4, ///< a pxChecksumInfoValue without details (delete)
        kUddArray = 5,  ///< host array made from a UDD object (vxDestroyArray)
        kKcosArray = 6, ///< external form of a kcos object array (vxDestroyArray)
        kBytesText = 7, ///< the bytes text of a byte range (utFree)
        kWideText = 8,  ///< wide text (utFree)
    };

    /// An item with value kind 0 and a host copy of description (null reads as ""). Exhausted
    /// memory throws fl::except::bad_alloc.
    checksumItem(ObjectKind objectKind, void const* object, char const* description);
    virtual ~checksumItem();
    checksumItem(checksumItem const&) = delete;
    checksumItem& operator=(checksumItem const&) = delete;

    ObjectKind objectKind() const noexcept { return objectKind_; }
    void const* object() const noexcept { return object_; }
    char const* description() const noexcept { return description_; }
    ValueKind valueKind() const noexcept { return valueKind_; }
    /// The value for its kind; each reads as 0 or null for any other kind.
    double doubleValue() const noexcept { return valueKind_ == kDouble ? value_.number : 0; }
    char const* textValue() const noexcept;                ///< kinds 2 and 7
    wchar_t const* wideTextValue() const noexcept;         ///< kind 8
    vxArray const* arrayValue() const noexcept;            ///< kinds 3, 5 and 6
    pxChecksumInfoValue const* infoValue() const noexcept; ///< kind 4

    /// Store the value of an item that has none yet (value kind 0; else the call is ignored and
    /// an owned argument is freed). The adopt forms take over the block, array or value given
    /// (kinds: 2 or 7 for text, 3, 5 or 6 for arrays); a null one leaves the item at kind 0.
    void setDouble(double value) noexcept;
    void adoptText(ValueKind kind, char* text) noexcept;
    void adoptWideText(wchar_t* text) noexcept;
    void adoptArray(ValueKind kind, vxArray* array) noexcept;
    void adoptInfoValue(std::unique_ptr<pxChecksumInfoValue> value) noexcept;

private:
    ObjectKind objectKind_;
    void const* object_;
    char* description_;
    ValueKind valueKind_ = kNoValue;
    union {
        double number;
        void* owned;
    } value_{};
};

using pxChecksumItemList = std::list<std::unique_ptr<checksumItem>>;

/// The accumulator of explainable model checksums: the digest, plus on request a debug print of
/// each item ("<CSDBG>" lines through pxPrintf) and saved details (one checksumItem per item),
/// the reuse blockers met and the system name. Used by one thread at a time. The finished
/// checksum is taken out by constructing a pxChecksumInfoValue from the record, which takes over
/// the details and blocker identifiers.
///
/// Items are added with the add helpers below, one line per item:
///     rec.addItem(block, value, pxChecksumInfoRec::DescIdType(2), "Gain");
/// Each helper first checks the trailing arguments against the description entry's placeholders
/// (an integer for each \%d, a text for each \%s, as many as it has): a description id outside
/// 0..194 or arguments that do not fit throw std::invalid_argument, and nothing is printed,
/// saved or fed. The check runs whatever the flags, so a wrong call fails the first time it
/// runs, not only once someone turns on printing. The helper then describes the item (formats
/// the entry) only when printing or saving is on, prints the head and value lines when
/// print-details is on, saves the item when save-details is on, and always feeds the value's
/// bytes to the digest. With both off an item costs its check (a table read and a compare) and
/// what feeding its bytes costs.
class PXU_EXPORT pxChecksumInfoRec {
public:
    /// Index into the table of 195 description entries (0 and 194 are empty).
    enum DescIdType : int { kDescFirst = 0, kDescLast = 194 };
    static constexpr int kDescriptionCount = 195;
    /// Description entry id as a printf format ("%s" texts, "%d" ints); null outside 0..194.
    static char const* descriptionFormat(int id) noexcept;
    /// Placeholder signatures: the kinds of an entry's placeholders, or of a helper's arguments,
    /// in order, kSignatureBits each from the lowest bits up (an entry without any is 0).
    /// kNoSignature matches no arguments: the signature of an id outside 0..194.
    using Signature = std::uint16_t;
    enum SignatureKind : Signature { kTextPlaceholder = 1, kIntPlaceholder = 2 };
    static constexpr int kSignatureBits = 2;
    static constexpr Signature kNoSignature = 0xFFFF;
    /// The signature of entry id; kNoSignature outside 0..194.
    static Signature descriptionSignature(int id) noexcept {
        auto const index = static_cast<std::size_t>(static_cast<unsigned>(id));
        return index < kDescriptionSignatures.size() ? kDescriptionSignatures[index] : kNoSignature;
    }
    /// The signature of description arguments of these types (integers \%d, texts \%s).
    template <class... Args> static constexpr Signature argumentSignature() noexcept {
        static_assert(sizeof...(Args) * kSignatureBits < 16, "at most seven arguments");
        constexpr Signature kinds[] = {
            (std::is_integral_v<Args> ? kIntPlaceholder : kTextPlaceholder)..., 0};
        Signature signature = 0;
        int shift = 0;
        for (Signature const kind : kinds) {
            signature = static_cast<Signature>(signature | kind << shift);
            shift += kSignatureBits;
        }
        return signature;
    }

    /// An empty record over the context (not owned; must outlive the record).
    explicit pxChecksumInfoRec(pxChecksumInfoContext const* context);
    virtual ~pxChecksumInfoRec();
    pxChecksumInfoRec(pxChecksumInfoRec const&) = delete;
    pxChecksumInfoRec& operator=(pxChecksumInfoRec const&) = delete;

    /// Restarts the digest, clears the unique flag and the blocker identifiers, and turns
    /// printing and saving off. The details, the system name and the context stay.
    void clear();
    void setPrintDetails(bool on) noexcept {
        printDetails_ = on;
        detailsOn_ = on || saveDetails_;
    }
    bool getPrintDetails() const noexcept { return printDetails_; }
    void setSaveDetails(bool on) noexcept {
        saveDetails_ = on;
        detailsOn_ = printDetails_ || on;
    }
    bool getSaveDetails() const noexcept { return saveDetails_; }
    /// Whether printing or saving is on.
    bool hasDetails() const noexcept { return detailsOn_; }
    /// Copies the name (std::bad_alloc when memory is exhausted).
    void setSystemName(std::wstring const& name);
    std::wstring getSystemName() const { return systemName_; }
    pxChecksumInfoContext const* getChecksumInfoContext() const noexcept { return context_; }
    /// Whether a blocker of level 0 or 1 was added since construction or clear.
    bool isUnique() const noexcept { return unique_; }
    /// The saved items still in the record, oldest first, and the blocker identifiers.
    pxChecksumItemList const& getDetailItems() const noexcept { return detailItems_; }
    std::vector<int> const& getReuseBlockerIds() const noexcept { return blockerIds_; }
    /// The digest, for bytes a caller feeds without describing them as an item.
    pxChecksumRec& checksumRec() noexcept { return accumulator_; }

    /// A blocker found at block: prints it when print-details is on, asks the context for an
    /// identifier, records and folds it, and saves a "ReuseBlocker" item with its reason text
    /// when save-details is on. Exceptions from the context and the host pass through.
    void addReuseBlocker(PXBlock const* block, pxReuseBlockerType type, pxsvString const& text);
    /// A blocker found at a call-graph node: offered to the context first; when the context
    /// does not handle it, added at block as above with the empty text. Never throws: returns
    /// the context's diagnostic, followed by whatever the print, the context or the block form
    /// threw turned into one (UDD and host exceptions their own, exhausted memory out of memory,
    /// anything else the host's unknown error); the caller owns it. Null on success.
    pxsvDiagnosticImpl* addReuseBlocker(PxFcnCallMgr::PxCallGraphNode* node, PXBlock const* block,
                                        pxReuseBlockerType type);

    // ---- Add helpers (see the class comment). Object is PXBlock, PXCompBD or pxPort. ----
    /// A double: 8 bytes.
    template <class Object, class... Args>
    void addItem(Object const* object, double value, DescIdType id, Args... args) {
        addParts(object, std::make_tuple(value), id, args...);
    }
    /// A narrow text: its bytes without the terminator.
    template <class Object, class... Args>
    void addItem(Object const* object, char const* value, DescIdType id, Args... args) {
        addParts(object, std::make_tuple(value), id, args...);
    }
    /// A wide text: its UTF-16 units, 2 bytes each.
    template <class Object, class... Args>
    void addItem(Object const* object, wchar_t const* value, DescIdType id, Args... args) {
        addParts(object, std::make_tuple(value), id, args...);
    }
    /// count raw bytes (printed and saved as their bytes text).
    template <class Object, class... Args>
    void addBytesItem(Object const* object, void const* bytes, std::size_t count, DescIdType id,
                      Args... args) {
        addParts(object, std::make_tuple(bytes, count), id, args...);
    }
    /// A host array: folded by the array member of pxChecksumRec; printed with the array print;
    /// saved as an independent deep copy.
    template <class Object, class... Args>
    void addItem(Object const* object, vxArray const* value, DescIdType id, Args... args) {
        addParts(object, std::make_tuple(value), id, args...);
    }
    /// A UDD object: folded by the UDD member of pxChecksumRec with mode; printed as its
    /// checksum; saved as the host array its data type makes of it.
    template <class Object, class... Args>
    void addItem(Object const* object, UDInterface* value, PxUDDChecksumMode mode, DescIdType id,
                 Args... args) {
        addParts(object, std::make_tuple(value, mode), id, args...);
    }
    /// A finished checksum value: its 16 bytes and its unique flag (addToPxChecksumRec).
    template <class Object, class... Args>
    void addItem(Object const* object, pxChecksumInfoValue const* value, DescIdType id,
                 Args... args) {
        addParts(object, std::make_tuple(value), id, args...);
    }

private:
    friend class pxChecksumInfoValue;
    friend struct pxChecksumInfoRecPeer; // tests reach the private print and save members

    /// Description arguments as the format reads them: an int for \%d, a char const* for \%s.
    template <class T> static auto descriptionArg(T value) noexcept {
        if constexpr (std::is_integral_v<T>) {
            return static_cast<int>(value);
        } else {
            return static_cast<char const*>(value);
        }
    }
    template <class Object, class... Args>
    void describe(Object const* object, DescIdType id, Args... args) {
        static_assert(((std::is_integral_v<Args> || std::is_convertible_v<Args, char const*>)&&...),
                      "description arguments are ints (%d) and texts (%s)");
        char const* const description = formatDescription(id, descriptionArg(args)...);
        if (printDetails_) {
            _printDescriptionAndObject(description, object);
        }
        if (saveDetails_) {
            _saveDescriptionAndObject(description, object);
        }
    }
    /// The body of every add helper: the value is the tuple of arguments its _printValue,
    /// _saveValue and feed take. Describes, prints and saves only when asked; always feeds.
    template <class Object, class Parts, class... Args>
    void addParts(Object const* object, Parts const& parts, DescIdType id, Args... args) {
        constexpr Signature given = argumentSignature<Args...>();
        if (descriptionSignature(id) != given) {
            refuseDescriptionArguments(id, given);
        }
        if (detailsOn_) {
            describe(object, id, args...);
            if (printDetails_) {
                std::apply([this](auto... part) { this->_printValue(part...); }, parts);
            }
            if (saveDetails_) {
                std::apply([this](auto... part) { this->_saveValue(part...); }, parts);
            }
        }
        std::apply([this](auto... part) { this->feed(part...); }, parts);
    }
    /// Throws the std::invalid_argument of an add helper whose arguments (of signature given)
    /// do not fit entry id.
    [[noreturn]] static void refuseDescriptionArguments(int id, Signature given);
    /// Entry k's signature at index k, computed from the table when the library is built.
    static std::array<Signature, kDescriptionCount> const kDescriptionSignatures;

    /// The digest part of an item: a finished value brings its unique flag too.
    template <class... Part> void feed(Part... part) { accumulator_.addToChecksum(part...); }
    void feed(pxChecksumInfoValue const* value) { feedInfoValue(value); }
    void feedInfoValue(pxChecksumInfoValue const* value);

    /// Stores the digest in *out and restarts it.
    void getChecksumValue(pxChecksumValue* out);
    /// Entry id formatted with the arguments (at most 1023 wide characters; longer results are
    /// cut). The text lives in one buffer shared by all records and threads: valid until the
    /// next call, and calls must not overlap. std::bad_alloc when the buffer cannot be made.
    static char const* getDescription(DescIdType id, std::va_list arguments);
    /// getDescription with the arguments given directly.
    static char const* formatDescription(int id, ...);
    std::wstring _getRelBlockPath(PXBlock const* block) const;

    /// Head lines.
    void _printDescriptionAndObject(char const* description, PXBlock const* block) const;
    void _printDescriptionAndObject(char const* description, PXCompBD const* compBD) const;
    void _printDescriptionAndObject(char const* description, pxPort const* port) const;
    /// Value lines.
    void _printValue(double value) const;
    void _printValue(char const* text) const;
    void _printValue(wchar_t const* text) const;
    void _printValue(void const* bytes, std::size_t count) const;
    void _printValue(vxArray const* array) const;
    /// The kcos line: the array's checksum from a temporary accumulator (the bool is not used).
    void _printValue(vxArray const* array, bool kcos) const;
    /// The UDD line: the object's checksum under mode from a temporary accumulator.
    void _printValue(UDInterface* object, PxUDDChecksumMode mode) const;
    void _printValue(pxChecksumInfoValue const* value) const;

    /// A new item for the object with a copy of the description (fl::except::bad_alloc when
    /// memory is exhausted; the list is then unchanged).
    void _saveDescriptionAndObject(char const* description, PXBlock const* block);
    void _saveDescriptionAndObject(char const* description, PXCompBD const* compBD);
    void _saveDescriptionAndObject(char const* description, pxPort const* port);
    /// The value into the last item. When the copy cannot be made the item stays at value kind
    /// 0 and the failure (fl::except::bad_alloc, or the host's exception) passes through.
    void _saveValue(double value);
    void _saveValue(char const* text);
    void _saveValue(wchar_t const* text);
    void _saveValue(void const* bytes, std::size_t count);
    /// A kcos array keeps its external form (kind 6), any other array a deep copy (kind 3).
    void _saveValue(vxArray const* array);
    /// Kind 5: the host array the UDD object data type makes of the object (the mode is not
    /// used); nothing is saved while that type is unavailable.
    void _saveValue(UDInterface* object, PxUDDChecksumMode mode);
    void _saveValue(pxChecksumInfoValue const* value);
    void _saveValue(pxReuseBlockerType type, pxsvString const& text);

    void handOffDetails(pxChecksumItemList& details) noexcept { detailItems_.swap(details); }
    void handOffReuseBlockers(std::vector<int>& ids) noexcept { blockerIds_.swap(ids); }

    void addReuseBlocker(pxReuseBlockerType type, int identifier);
    int createNewReuseBlocker(PXBlock const* block, pxReuseBlockerType type,
                              pxsvString const& text) const;
    void appendItem(checksumItem::ObjectKind kind, void const* object, char const* description);
    checksumItem& lastItem();

    pxChecksumRec accumulator_;
    bool unique_ = false;
    std::vector<int> blockerIds_;
    std::wstring systemName_;
    bool saveDetails_ = false;
    bool printDetails_ = false;
    bool detailsOn_ = false; ///< printDetails_ || saveDetails_: the add helpers test one flag
    pxChecksumItemList detailItems_;
    pxChecksumInfoContext const* context_;
};

/// A finished checksum taken out of a detail record: the 128-bit value, the unique flag, the
/// blocker identifiers, the saved details (owned), the system name and the context (not owned).
/// Not copyable (valueCopy makes a copy without details). Used by one thread at a time.
///
/// Layout: callers keep many values and sort and hash them, so a value is one 56-byte block and
/// compare and hash read its 16 value bytes alone (unless two are equal). The identifiers and
/// details live in a side block made only for values that have any; the name is a shared text.
class PXU_EXPORT pxChecksumInfoValue {
public:
    /// Reads the record's digest (which restarts) and takes over its blocker identifiers and
    /// details, leaving the record with empty ones; copies the unique flag, system name and
    /// context. std::bad_alloc when the name or the side block cannot be made (the record is
    /// then unchanged).
    explicit pxChecksumInfoValue(pxChecksumInfoRec& record);
    virtual ~pxChecksumInfoValue();
    pxChecksumInfoValue(pxChecksumInfoValue const&) = delete;
    pxChecksumInfoValue& operator=(pxChecksumInfoValue const&) = delete;

    pxChecksumValue getValue() const noexcept { return value_; }
    pxChecksumValue const* getValuePtr() const noexcept { return &value_; }
    bool isUnique() const noexcept { return unique_; }
    /// A copy of the system name. std::bad_alloc when memory is exhausted.
    std::wstring getSystemName() const { return systemName_.str(); }
    std::vector<int> const& getReuseBlockerIds() const noexcept;
    pxChecksumItemList const& getDetailItems() const noexcept;
    /// Hands the saved details over to the caller (oldest first), who then owns and frees them;
    /// the value keeps none (getDetailItems reads empty, getDetails makes no elements).
    pxChecksumItemList takeDetailItems() noexcept;

    /// False when either value is unique; otherwise whether the 16 value bytes are equal.
    bool isEqualTo(pxChecksumInfoValue const* other) const noexcept;
    /// Ordering for sorting and look-up, 0 exactly when isEqualTo holds:
    /// 1. the 16 value bytes as unsigned bytes in memory order (word 0 low byte first);
    /// 2. equal bytes, neither unique: 0; 3. only one unique: the non-unique one first;
    /// 4. both unique: values without blocker identifiers first, ordered by object address;
    ///    then values with identifiers, by first identifier, equal first identifiers by
    ///    address. A unique value compared with itself gives 1 (it equals nothing, not even
    ///    itself). Among distinct objects this is a strict total order. Results are -1, 0, 1.
    int compare(pxChecksumInfoValue const* other) const noexcept {
        // Inline: most compares are decided by the value bytes alone.
        if (int const bytes = pxChecksumValueOrder(value_, other->value_); bytes != 0) {
            return bytes;
        }
        return compareEqualValues(other);
    }
    /// Seeded hash of the 16 value bytes: equal values and seeds hash equally.
    unsigned int hash(unsigned int seed) const noexcept {
        return ut_hash_n_bytes(seed, &value_, sizeof value_);
    }
    /// Feeds the value (16 bytes) and the unique flag as a double (1.0 or 0.0).
    void addToPxChecksumRec(pxChecksumRec* accumulator) const;
    /// Appends the blocker identifiers, in order, to the record's (the record's unique flag is
    /// not touched). std::bad_alloc when memory is exhausted (the record then unchanged).
    void addBlockersToRec(pxChecksumInfoRec* record) const;
    /// A new 1-by-1 structure {Value: 4-by-1 uint32, MarkedUnique: logical}, the caller's to
    /// destroy. Exhausted memory throws the host's out-of-memory exception; nothing leaks.
    vxArray* getAsVxArray() const;
    /// A new N-by-1 structure {Handle, Identifier, Value}, one element per saved item (oldest
    /// first), the caller's to destroy. Exhausted memory, and any std::exception on the way
    /// (one the context throws too), throws the host's out-of-memory exception; the context's
    /// other exceptions (host, UDD) pass through. Nothing leaks.
    vxArray* getDetails() const;
    /// Prints "<CSDBG>[words]" and "<CSDBG>isUnique: true|false" lines through pxPrintf.
    void print() const;
    /// A new value with the same context, value, unique flag, system name and blocker
    /// identifiers and no details, the caller's. std::bad_alloc when memory is exhausted.
    std::unique_ptr<pxChecksumInfoValue> valueCopy() const;

private:
    friend struct pxChecksumInfoValuePeer; // tests reach the private hand-off through it

    /// What the record collected besides the digest, for values that have any of it.
    struct Collected {
        std::vector<int> blockerIds;
        pxChecksumItemList details;
    };

    explicit pxChecksumInfoValue(pxChecksumInfoContext const* context) noexcept;
    /// compare for two values with equal value bytes (steps 2 to 4).
    int compareEqualValues(pxChecksumInfoValue const* other) const noexcept;
    pxChecksumInfoContext const* getChecksumInfoContext() const noexcept { return context_; }
    /// Exchanges the blocker identifiers with ids. std::bad_alloc when the side block is needed
    /// and cannot be made (nothing then changed).
    void handOffReuseBlockers(std::vector<int>& ids);

    pxChecksumValue value_;
    bool unique_ = false;
    pxsvString systemName_;
    pxChecksumInfoContext const* context_;
    std::unique_ptr<Collected> collected_; ///< null: no identifiers and no details
};

/// The array form of a value: a new 4-by-1 uint32 array of words 0 to 3, owned by the result.
/// Throws fl::except::bad_alloc when the host cannot create it.
PXU_EXPORT matrix::unique_vxarray_ptr
pxCreateVxArrayFromChecksumValue(pxChecksumValue const& value);
/// Copies the first four 32-bit words of an array form's data into value. The array must hold
/// at least 16 bytes of data (not checked).
PXU_EXPORT void pxGetChecksumValue(vxArray const* array, pxChecksumValue& value);
/// Whether the "Value" words of element 0 of two structure forms are equal ("MarkedUnique" is
/// not compared). Both must be structure forms (not checked).
PXU_EXPORT bool pxCmpChecksumValues(vxArray const* a, vxArray const* b);
