// pxu JSON text: JSON documents written straight to a stream, with no tree in between, and the
// one JSON form of a host array that every subcommand prints.
#pragma once

#include "vx/vx.hpp"

#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

namespace pxu_tool {

// Writes one JSON document to out as it goes: `JsonText j(out); j.beginObject();
// j.key("n"); j.number(2.5); j.endObject();` writes {"n":2.5}. Commas come by themselves. The
// caller keeps the calls well nested (each key before its value, one value at the top).
// Allocates only to note its open containers; a stream that cannot grow (an OutputText) throws
// std::bad_alloc, so a document is written whole or the command fails. Nothing recurses: a
// document may nest as deep as memory allows.
class JsonText {
public:
    explicit JsonText(std::ostream& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the object that is open.
    void key(std::string_view name);
    // text as a JSON string: '"', '\' and the control characters escaped as a JSON writer
    // usually does (\n, \t, ..., \u001f), a byte that starts no well-formed UTF-8 character as
    // \ufffd, every other character as itself.
    void string(std::string_view text);
    // A finite value as a number in pxu_model::doubleText's form ("2.5", "10", "1e+20"); a value
    // that is not finite, which JSON has no number for, as the string of that form ("nan",
    // "inf", "-inf").
    void number(double value);
    void number(std::int64_t value);
    void number(std::uint64_t value);
    void boolean(bool value);
    void null();
    // The JSON form of a host array (described below the class); a null a is null.
    void array(vxArray const* a);
    // The "class" and "size" members that open that form (a not null), into the open object: for
    // a form that writes less than the elements.
    void classAndSize(vxArray const* a);
    // The "fields" member of a structure or object (a not null): its field names in order, into
    // the open object.
    void fieldNames(vxArray const* a);

private:
    void startValue();
    void quoted(std::string_view text); // the string form of text, with no separator
    void open(char bracket);
    void close(char bracket);

    std::ostream& out_;
    std::vector<bool> hasMembers_; // per open container: whether it holds a value yet
    bool afterKey_ = false;
};

// The JSON form of a host array, as JsonText::array writes it: an object with "class" (the class
// name) and "size" (its extents, [2,3]) first, then what it holds:
//   numeric and logical  "data": the elements in column order (numbers as JsonText::number
//                        writes them, logical values as true/false);
//   char                 "text": one string per row;
//   cell                 "cells": each element's form, in column order;
//   struct and object    "fields": the field names in order, "elements": per element an object
//                        of the fields' forms in that order;
//   function handle      "function": the function's name;
//   sparse or complex    "sparse": true or "complex": true, without the elements;
// any other class only its class and size. A null element (an empty cell slot) is null.

} // namespace pxu_tool
