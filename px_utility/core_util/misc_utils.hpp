/// Feature switches and load-time registrations: the library's switches, its testing hook and
/// @file
// the timeseries interpolation enumeration texts.
#pragma once

#include "px_utility/pxu_export.h"

#include "feature/px_feature.hpp"
#include "pxsv/enum_msg.hpp"

/// Each pointer names a switch (or the hook) that the library registers in the feature registry
/// at load and removes at unload; the object lives in the library's static storage and belongs
/// to it. The pointers are constant and valid for the library's whole life. Read a switch with
/// value() (which counts the read), change it with setFeatValFromC.
///
/// Registered by this file, in this order (name: number, default):
///   EventCallAdaptationForRateModels: 1474361, 0
///   StartStopResetSubsystems: 1271794, 1
///   LegacySignalLogs_Retirement (testing hook, value 1, no handler)
///   ParallelRunsInFastMode: 982352, 0
///   TuningAssistant: 982392, 1, with the customization refresh handler (below)
///   MeasuredParallelScheduling: 981712, 0
///   RateModelsWithLifecyclePorts: 1474361, 0
///   StepThroughTool: 982372, 3
/// ChangeGridSizeTo1Px is registered with the grid settings (pxgridsettings.hpp) and
/// caseSensitiveBlockDiagramNames with the case rules of names
/// (casesensitiveblockdiagramnames.hpp).
PXU_EXPORT extern PxFeature* const PXFEAT_EventCallAdaptationForRateModels;
PXU_EXPORT extern PxFeature* const PXFEAT_StartStopResetSubsystems;
PXU_EXPORT extern PxTestingHook* const PXFEAT_LegacySignalLogs_Retirement;
PXU_EXPORT extern PxFeature* const PXFEAT_ParallelRunsInFastMode;
/// Changes of this switch that enter or leave the value 1 run the Korva command
/// px('px_refresh_customizations'); a failure of that call is dropped, the change stands.
PXU_EXPORT extern PxFeature* const PXFEAT_TuningAssistant;
PXU_EXPORT extern PxFeature* const PXFEAT_MeasuredParallelScheduling;
PXU_EXPORT extern PxFeature* const PXFEAT_RateModelsWithLifecyclePorts;
PXU_EXPORT extern PxFeature* const PXFEAT_StepThroughTool;

/// The timeseries interpolation methods, built at load:
/// (px_utility:general:Timeseries_Interp_Unknown, -1), (Timeseries_Interp_zoh, 1),
/// (Timeseries_Interp_linear, 2), each visible, without display text or description.
/// TimeseriesInterpolation_EnumStr refers to these three pairs.
PXU_EXPORT extern EnumMsgIdPairs const TimeseriesInterpolation_values[3];
PXU_EXPORT extern EnumMsgIds const TimeseriesInterpolation_EnumStr;
