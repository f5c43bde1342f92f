// pxu JSON text: the writer and the JSON form of a host array, without recursion.
#include "json_text.hpp"

#include "array_text.hpp"

#include "px_utility/model/number_text.hpp"

#include <fl/utf_internal.hpp>

#include <charconv>
#include <cmath>
#include <ostream>
#include <string>

namespace pxu_tool {

void JsonText::startValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasMembers_.empty()) {
        if (hasMembers_.back()) {
            out_ << ',';
        }
        hasMembers_.back() = true;
    }
}

void JsonText::open(char bracket) {
    startValue();
    hasMembers_.push_back(false); // before the bracket: a failure leaves nothing half-noted
    out_ << bracket;
}

void JsonText::close(char bracket) {
    hasMembers_.pop_back();
    out_ << bracket;
}

void JsonText::beginObject() {
    open('{');
}

void JsonText::endObject() {
    close('}');
}

void JsonText::beginArray() {
    open('[');
}

void JsonText::endArray() {
    close(']');
}

void JsonText::key(std::string_view name) {
    startValue();
    quoted(name);
    out_ << ':';
    afterKey_ = true;
}

void JsonText::string(std::string_view text) {
    startValue();
    quoted(text);
}

void JsonText::quoted(std::string_view text) {
    out_ << '"';
    char const* const end = text.data() + text.size();
    char const* plain = text.data(); // the start of the characters not yet written
    for (char const* p = plain; p < end;) {
        auto const c = static_cast<unsigned char>(*p);
        char32_t cp = 0;
        std::size_t const length = c < 0x80u ? 1 : fl::utf::decodeUtf8(p, end, cp);
        if (length > 1 || (c >= 0x20u && c != '"' && c != '\\' && length == 1)) {
            p += length;
            continue;
        }
        out_.write(plain, p - plain);
        static char const kHex[] = "0123456789abcdef";
        switch (c) {
        case '"':
            out_ << "\\\"";
            break;
        case '\\':
            out_ << "\\\\";
            break;
        case '\b':
            out_ << "\\b";
            break;
        case '\f':
            out_ << "\\f";
            break;
        case '\n':
            out_ << "\\n";
            break;
        case '\r':
            out_ << "\\r";
            break;
        case '\t':
            out_ << "\\t";
            break;
        default:
            if (length == 0) {
                out_ << "\\ufffd"; // a byte that starts no well-formed character
            } else {
                out_ << "\\u00" << kHex[c >> 4] << kHex[c & 0xFu];
            }
            break;
        }
        p += 1;
        plain = p;
    }
    out_.write(plain, end - plain);
    out_ << '"';
}

void JsonText::number(double value) {
    if (!std::isfinite(value)) {
        string(pxu_model::doubleText(value));
        return;
    }
    startValue();
    out_ << pxu_model::doubleText(value);
}

void JsonText::number(std::int64_t value) {
    startValue();
    char digits[24];
    out_.write(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
}

void JsonText::number(std::uint64_t value) {
    startValue();
    char digits[24];
    out_.write(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
}

void JsonText::boolean(bool value) {
    startValue();
    out_ << (value ? "true" : "false");
}

void JsonText::null() {
    startValue();
    out_ << "null";
}

namespace {

// One step of writing a host array's form: a value (with the name of its member when it is
// one), or the end of the object or list its container opened.
struct Step {
    enum Kind { kValue, kBeginObject, kEndObject, kEndContainer } kind;
    vxArray const* a = nullptr; // kValue: the value (may be null)
    char const* name = nullptr; // kValue: its member's name (a field name the array owns)
};

void writeElements(JsonText& j, vxArray const* a) {
    j.key("data");
    j.beginArray();
    std::size_t const n = a->get_number_of_elements();
    for (std::size_t k = 0; k < n; ++k) {
        Element const e = elementAt(a, k);
        switch (e.kind) {
        case Element::kReal:
            j.number(e.real);
            break;
        case Element::kSigned:
            j.number(e.whole);
            break;
        case Element::kUnsigned:
            j.number(e.natural);
            break;
        case Element::kLogical:
            j.boolean(e.natural != 0);
            break;
        }
    }
    j.endArray();
}

// Writes the head of a's form (up to the list of its elements when it is a container) and puts
// the steps of its elements and its end on steps (last first).
void writeHead(JsonText& j, vxArray const* a, std::vector<Step>& steps) {
    j.beginObject();
    j.classAndSize(a);
    vxClassID const c = vxGetClassID(a);
    std::size_t const n = a->get_number_of_elements();
    if (vxIsSparse(a) || vxIsComplex(a)) {
        j.key(vxIsSparse(a) ? "sparse" : "complex");
        j.boolean(true);
    } else if (isNumberClass(c)) {
        writeElements(j, a);
    } else if (c == vxCharClass) {
        j.key("text");
        j.beginArray();
        for (std::string const& row : charRows(a)) {
            j.string(row);
        }
        j.endArray();
    } else if (c == vxFunctionClass) {
        j.key("function");
        j.string(vxFunctionHandleName(vxGetFunctionHandle(a)));
    } else if (c == vxCellClass) {
        j.key("cells");
        j.beginArray();
        steps.push_back({Step::kEndContainer});
        for (std::size_t k = n; k > 0; --k) {
            steps.push_back({Step::kValue, vxGetCell(a, k - 1)});
        }
        return;
    } else if (hasFields(a)) {
        int const fields = a->get_number_of_struct_fields();
        j.fieldNames(a);
        j.key("elements");
        j.beginArray();
        steps.push_back({Step::kEndContainer});
        for (std::size_t k = n; k > 0; --k) {
            steps.push_back({Step::kEndObject});
            for (int f = fields; f > 0; --f) {
                steps.push_back(
                    {Step::kValue,
                     a->get_struct_field_by_number(k - 1, static_cast<std::size_t>(f - 1)),
                     vxGetFieldNameByNumber(a, f - 1)});
            }
            steps.push_back({Step::kBeginObject});
        }
        return;
    }
    j.endObject();
}

} // namespace

void JsonText::classAndSize(vxArray const* a) {
    key("class");
    string(vxGetClassName(a));
    key("size");
    beginArray();
    for (std::size_t extent : dimensionsOf(a)) {
        number(static_cast<std::uint64_t>(extent));
    }
    endArray();
}

void JsonText::fieldNames(vxArray const* a) {
    int const fields = a->get_number_of_struct_fields();
    key("fields");
    beginArray();
    for (int f = 0; f < fields; ++f) {
        string(vxGetFieldNameByNumber(a, f));
    }
    endArray();
}

void JsonText::array(vxArray const* a) {
    std::vector<Step> steps{{Step::kValue, a}};
    while (!steps.empty()) {
        Step const step = steps.back();
        steps.pop_back();
        switch (step.kind) {
        case Step::kValue:
            if (step.name != nullptr) {
                key(step.name);
            }
            if (step.a == nullptr) {
                null();
            } else {
                writeHead(*this, step.a, steps);
            }
            break;
        case Step::kBeginObject:
            beginObject();
            break;
        case Step::kEndObject:
            endObject();
            break;
        case Step::kEndContainer:
            endArray();
            endObject();
            break;
        }
    }
}

} // namespace pxu_tool
