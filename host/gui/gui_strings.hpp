/// gui string lists: NStrings, a counted list of narrow texts, and splitting delimited text.
/// @file
#pragma once

/// count narrow zero-terminated texts at strings[0..count-1]. Lists made here are host blocks:
/// the record, the pointer table and each text come from utMalloc; free_NStrings releases them
/// all (utFree). strings is null when count is 0.
struct NStrings {
    int count;
    char** strings;
};

/// Splits text at every byte that occurs in delimiters (a set of bytes, as strtok takes them):
/// each maximal run of bytes without a delimiter is one text, in order; runs of delimiters and
/// delimiters at either end produce no empty texts. Null or empty text gives an empty list;
/// null or empty delimiters give the whole text as one entry. into null: the result is a new
/// list that the caller frees with free_NStrings. into not null: into's texts are replaced (the
/// old ones freed) and into is returned. Memory exhausted, or more than INT_MAX texts: throws
/// std::bad_alloc, and into (if given) is unchanged.
NStrings* delimited_string_to_NStrings(char const* text, char const* delimiters, NStrings* into);

/// Frees list, its table and its texts. Null is ignored.
void free_NStrings(NStrings* list) noexcept;
