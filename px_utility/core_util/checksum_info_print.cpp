// Model checksums: the "<CSDBG>" debug lines a detail record prints for each item.
#include "px_utility/core_util/array_helpers.hpp"
#include "px_utility/core_util/checksum_info.hpp"
#include "px_utility/core_util/checksum_info_internal.hpp"
#include "px_utility/core_util/checksum_walk_internal.hpp"

#include "px_utility/core_util/udd_helpers.hpp"

#include "kcos/kcos_array.hpp"
#include "pxsv/conversion.hpp"
#include "udd/udd_object.hpp"
#include "vx/vx_object.hpp"

#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace pxu::detail {

// Built in a string, not a stream: a stream that runs out of memory keeps a cut text and says
// nothing, where the string throws.
std::string checksumBytesText(void const* bytes, std::size_t count) {
    // The result opens with the byte count, so a zero count gives just "length = 0" and bytes is
    // never read. The two bytes 7 and 255 give "length = 2 7 255".
    std::string out = "length = " + std::to_string(count);
    auto const* p = static_cast<unsigned char const*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        // Holds the leading space and up to three digits, enough for 255. std::to_chars writes no
        // terminator, so the append below stops at written.ptr.
        char digits[4] = {' '};
        std::to_chars_result const written =
            std::to_chars(digits + 1, digits + sizeof digits, p[i]);
        out.append(digits, written.ptr);
        // Also fires when the 26th byte is the last one, so 26 bytes end in "; ". With more bytes,
        // the next number's own space follows the separator's.
        if ((i + 1) % 26 == 0) {
            out += "; ";
        }
    }
    return out;
}

} // namespace pxu::detail

namespace {

void printBytesLine(void const* bytes, std::size_t count) {
    std::string const text = pxu::detail::checksumBytesText(bytes, count);
    pxPrintf("<CSDBG> %s \n", text.c_str());
}

// The text goes straight to %s and must not be null; _printValue replaces null with "" before it
// gets here.
void printTextLine(char const* text) {
    pxPrintf("<CSDBG>  '%s'\n", text);
}

// Sixteen significant digits do not tell every two doubles apart: 0.1 + 0.2 prints as 0.3. Equal
// lines therefore do not prove that equal bytes were fed.
void printDoubleLine(double value) {
    pxPrintf("<CSDBG>  '%.16g'\n", value);
}

// The value is read out of a temporary accumulator, which restarts it. Passing a record's own
// accumulator here would lose its digest.
void printChecksumLine(char const* what, pxChecksumRec& temporary) {
    pxChecksumValue const v(temporary.getValueAndReset());
    pxPrintf("<CSDBG>Adding %s object with checksum: " PX_CHECKSUM_VALUE_FORMAT "\n", what,
             static_cast<unsigned int>(v.word[0]), static_cast<unsigned int>(v.word[1]),
             static_cast<unsigned int>(v.word[2]), static_cast<unsigned int>(v.word[3]));
}

void printUddLine(UDInterface* object, PxUDDChecksumMode mode) {
    pxChecksumRec temporary;
    temporary.addToChecksum(object, mode);
    printChecksumLine("UDD", temporary);
}

void printKcosLine(vxArray const* array) {
    pxChecksumRec temporary;
    temporary.addToChecksum(array);
    printChecksumLine("KCOS", temporary);
}

// The start line, the class identifier's bytes and, for a leaf, what folding it feeds.
void printArrayHead(vxArray const* array) {
    pxPrintf("<CSDBG>  Start of PrintVxArray\n");
    // Ends without a newline, so the identifier's bytes line, with its own "<CSDBG>", continues on
    // the same output line.
    pxPrintf("<CSDBG>  vxGetArrayType: ");
    vxClassID const classId = vxGetClassID(array);
    unsigned char idBytes[4];
    pxu::detail::storeLittleEndian(idBytes, static_cast<std::uint32_t>(classId), sizeof idBytes);
    printBytesLine(idBytes, sizeof idBytes);
    if (pxu::detail::isNumericClass(classId)) {
        // Both tests are needed: the imaginary part is printed below from its pointer, so an array
        // flagged complex but without that data is treated as real.
        bool const complexData = vxIsComplex(array) && vxGetImagData(array) != nullptr;
        // A real one-element array prints as a number and skips the byte lines, even when it is
        // sparse. A complex scalar goes on to the byte lines, which show both parts.
        if (array->get_number_of_elements() == 1 && !complexData) {
            printDoubleLine(vxGetScalar(array));
            return;
        }
        std::size_t const n = vxGetElementSize(array) * vxGetNumNonZeroEl(array);
        printBytesLine(vxGetData(array), n);
        if (complexData) {
            printBytesLine(vxGetImagData(array), n);
        }
        // The column index array has one entry more than there are columns: 3 columns print 4
        // indices.
        if (vxIsSparse(array)) {
            printBytesLine(vxGetIr(array), vxGetNzmax(array) * sizeof(vxIndex));
            printBytesLine(vxGetJc(array), (vxGetN(array) + 1) * sizeof(vxIndex));
        }
    } else if (classId == vxCharClass) {
        std::string const text = vxArrayToStdString(array);
        printTextLine(text.c_str());
    } else if (classId == vxFunctionClass) {
        std::string const text =
            ConvertUStringToStdString(vxFunctionHandleToUString(vxGetFunctionHandle(array)), true);
        printTextLine(text.c_str());
    } else if (classId == vxOpaqueClass) {
        // The UDD object an opaque value holds (mode 0, as folding uses), else a kcos array.
        std::unique_ptr<UDInterface> const held(getUDIfromMatrix(array));
        if (held != nullptr) {
            printUddLine(held.get(), PX_UDD_CHECKSUM_DEFAULT);
        } else if (omIsKCOS(array)) {
            printKcosLine(array);
        }
    }
}

// The array print: head, then every present slot of a container in storage order, then the
// end line. Walked with an explicit stack so deeply nested arrays cannot exhaust the call stack.
void printArray(vxArray const* root) {
    // One array still being printed: next is the index of the slot to visit, slots the total. An
    // array with zero slots gets its end line on the next pass of the loop.
    struct Frame {
        vxArray const* array;
        std::size_t next;
        std::size_t slots;
    };
    std::vector<Frame> stack;
    printArrayHead(root);
    stack.push_back({root, 0, pxu::detail::containerSlots(root, vxGetClassID(root))});
    while (!stack.empty()) {
        // The push_back below can move the frames and leave this reference dangling, so next is
        // advanced before it and top is not used after it.
        Frame& top = stack.back();
        if (top.next == top.slots) {
            pxPrintf("<CSDBG>  End of PrintVxArray\n");
            stack.pop_back();
            continue;
        }
        auto const* const* slot = static_cast<vxArray const* const*>(vxGetData(top.array));
        vxArray const* child = slot[top.next++];
        // An empty slot prints nothing at all. For slots {A, null, B} the order is: container
        // head, A's head and end, B's head and end, container end.
        if (child != nullptr) {
            printArrayHead(child);
            stack.push_back({child, 0, pxu::detail::containerSlots(child, vxGetClassID(child))});
        }
    }
}

} // namespace

void pxChecksumInfoRec::_printDescriptionAndObject(char const* description,
                                                   PXBlock const* block) const {
    std::string const path = ConvertUStringToStdString(_getRelBlockPath(block), true);
    pxPrintf("<CSDBG>Adding '%s' for '%s'\n", description, path.c_str());
}

void pxChecksumInfoRec::_printDescriptionAndObject(char const* description,
                                                   PXCompBD const* compBD) const {
    std::string const handle = context_->getCompiledBDHandle(compBD);
    pxPrintf("<CSDBG>Adding '%s' for '%s'\n", description, handle.c_str());
}

void pxChecksumInfoRec::_printDescriptionAndObject(char const* description,
                                                   pxPort const* port) const {
    std::wstring before;
    std::wstring after;
    // The context expects before and after empty and number at -1. The number is printed only when
    // describePort returns false.
    int number = -1;
    bool const named = context_->describePort(port, systemName_, before, after, number);
    std::string const a = ConvertUStringToStdString(before, true);
    std::string const b = ConvertUStringToStdString(after, true);
    if (named) {
        pxPrintf("<CSDBG>Adding '%s' for '%s %s Port'\n", description, a.c_str(), b.c_str());
    } else {
        pxPrintf("<CSDBG>Adding '%s' for '%s %s %d'\n", description, a.c_str(), b.c_str(), number);
    }
}

void pxChecksumInfoRec::_printValue(double value) const {
    printDoubleLine(value);
}

void pxChecksumInfoRec::_printValue(char const* text) const {
    printTextLine(text == nullptr ? "" : text);
}

void pxChecksumInfoRec::_printValue(wchar_t const* text) const {
    std::string const narrow = ConvertUStringToStdString(text == nullptr ? L"" : text, true);
    printTextLine(narrow.c_str());
}

void pxChecksumInfoRec::_printValue(void const* bytes, std::size_t count) const {
    printBytesLine(bytes, count);
}

// The array must not be null: its class is read without a check, and only the slots inside
// containers are tested.
void pxChecksumInfoRec::_printValue(vxArray const* array) const {
    printArray(array);
}

// The bool serves only to select this overload, which prints the single checksum line without the
// start and end lines of the array print.
void pxChecksumInfoRec::_printValue(vxArray const* array, bool) const {
    printKcosLine(array);
}

// Uses the item's own mode, so the line shows the checksum under the mode the item is fed with.
// UDD objects found inside arrays use the default mode instead.
void pxChecksumInfoRec::_printValue(UDInterface* object, PxUDDChecksumMode mode) const {
    printUddLine(object, mode);
}

void pxChecksumInfoRec::_printValue(pxChecksumInfoValue const* value) const {
    value->print();
}
