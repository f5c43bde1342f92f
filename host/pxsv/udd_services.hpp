/// pxsv UDD services: diagnostics from UDD failures and the services' own UDD data types.
/// @file
#pragma once

class Exception;
class UDDataType;
struct pxsvDiagnosticImpl;

/// A new diagnostic with one item, korva:udd:Failure, whose message is the exception's message
/// (null e: an empty message). e stays the caller's (it deletes it). Null only when memory is
/// exhausted (then use pxsvCreateOutOfMemoryDiagnostic).
pxsvDiagnosticImpl* pxsvCreateDiagnosticFromUDDException(Exception const* e);

/// The services' own boolean and integer data types: one instance each for the process, told
/// apart from the built-in types by identity. The boolean's values are one unsigned byte (0 or
/// 1, named "svBoolean"), the integer's one signed 32-bit integer ("svInt32"); neither is a
/// BooleanDataType or IntDataType, and the integer answers false to isIntegerStorage.
UDDataType* getPXSVBooleanType() noexcept;
UDDataType* getPXSVIntType() noexcept;
