/// Logging attribute names: the wide-text keys of the attributes a log record may carry.
/// @file
#pragma once

namespace pxu::logging {

// The eight attribute names, one shared set for every source file that includes this header.
// Constant-initialised: nothing runs at load and nothing is destroyed at unload.
inline constexpr wchar_t const kMdlName[] = L"MDL_NAME";
inline constexpr wchar_t const kCategory[] = L"CATEGORY";
inline constexpr wchar_t const kComponent[] = L"COMPONENT";
inline constexpr wchar_t const kPriority[] = L"PRIORITY";
inline constexpr wchar_t const kAction[] = L"ACTION";
inline constexpr wchar_t const kUi[] = L"UI";
inline constexpr wchar_t const kDoc[] = L"DOC";
inline constexpr wchar_t const kStage[] = L"STAGE";

// The same names in their fixed order.
inline constexpr wchar_t const* const kAttributeNames[] = {
    kMdlName, kCategory, kComponent, kPriority, kAction, kUi, kDoc, kStage};

} // namespace pxu::logging
