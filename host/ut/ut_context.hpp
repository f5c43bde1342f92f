/// ut contexts: the process-wide memory and warning contexts handed to host components.
/// @file
#pragma once

struct utMemoryContext;
struct utWarningContext;
struct utWarningManagerContext;

/// Each returns the one process-wide context object; never null, never freed by the caller.
utMemoryContext* utGetMemoryContext();
utWarningContext* utGetWarningContext();
utWarningManagerContext* utGetWarningManagerContext();
