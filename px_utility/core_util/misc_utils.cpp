// Feature switches and load-time registrations: the switch objects, the customization refresh
// handler and the timeseries interpolation enumeration.
//
// Everything here is built by this file's static initialisers, in the order of definition, and
// destroyed at unload in the reverse order (the switches leave the registry then).
#include "px_utility/core_util/misc_utils.hpp"

#include "pxsv/korva_call.hpp"
#include "pxsv/vx_services.hpp"

#include <atomic>
#include <memory>

namespace {

char const kSourceFile[] = "px_utility\\core_util\\misc_utils";

// The TuningAssistant value the handler saw last; 1 at load, the switch's default.
std::atomic<int> gLastTuningAssistant{1};

// Runs the Korva customization refresh when the TuningAssistant switch enters or leaves 1.
void refreshCustomizations(int value) {
    int const last = gLastTuningAssistant.exchange(value);
    if (value == last || (value != 1 && last != 1)) {
        return;
    }
    try {
        std::unique_ptr<vxArray, TVxArrayDeleter> const command(
            pxsvCreateVxArrayFromChars("px_refresh_customizations"));
        vxArray const* inputs[] = {command.get()};
        pxsvDiscardDiagnostic(pxsvFEVAL_NoThrow(0, nullptr, 1, inputs, "px", true, nullptr));
    } catch (...) {
        // The refresh is a courtesy to the user interface; the switch change stands without it.
    }
}

PxFeature gEventCallAdaptationForRateModels(
    "EventCallAdaptationForRateModels",
    "Event-call adaptation for rate-driven models (rate-driven models with periodic event input "
    "ports)",
    kSourceFile, "Plexa Engine [Model Reference]", 1474361, 0, nullptr);
PxFeature
    gStartStopResetSubsystems("StartStopResetSubsystems",
                              "Provide capability to add custom start, stop and reset subsystems",
                              kSourceFile, "Plexa Engine [Sample Times]", 1271794, 1, nullptr);
PxTestingHook gLegacySignalLogs_Retirement("LegacySignalLogs_Retirement",
                                           "Legacy signal log retirement plan", kSourceFile,
                                           "Plexa Interface [Data Logging and Loading]", 1,
                                           PxTestingHook::Handler());
PxFeature gParallelRunsInFastMode("ParallelRunsInFastMode", "Parallel runs in fast mode",
                                  kSourceFile, "Plexa Engine [Parallel Execution]", 982352, 0,
                                  nullptr);
PxFeature gTuningAssistant("TuningAssistant", "Tuning assistant", kSourceFile, "Plexa Tools",
                           982392, 1, &refreshCustomizations);
PxFeature gMeasuredParallelScheduling("MeasuredParallelScheduling",
                                      "Measurement based automatic parallel scheduling",
                                      kSourceFile, "Plexa Engine [Parallel Execution]", 981712, 0,
                                      nullptr);
PxFeature gRateModelsWithLifecyclePorts(
    "RateModelsWithLifecyclePorts", "Support lifecycle event input ports for rate-driven models",
    kSourceFile, "Plexa Engine [Model Reference]", 1474361, 0, nullptr);
PxFeature gStepThroughTool("StepThroughTool", "Step-through tool", kSourceFile, "Plexa Engine",
                           982372, 3, nullptr);

// A message of the group px_utility:general without arguments, as a shared identifier.
template <class Id> pxsvStringOrID generalMessage() {
    return pxsvStringOrID(std::make_shared<Id const>());
}

} // namespace

PxFeature* const PXFEAT_EventCallAdaptationForRateModels = &gEventCallAdaptationForRateModels;
PxFeature* const PXFEAT_StartStopResetSubsystems = &gStartStopResetSubsystems;
PxTestingHook* const PXFEAT_LegacySignalLogs_Retirement = &gLegacySignalLogs_Retirement;
PxFeature* const PXFEAT_ParallelRunsInFastMode = &gParallelRunsInFastMode;
PxFeature* const PXFEAT_TuningAssistant = &gTuningAssistant;
PxFeature* const PXFEAT_MeasuredParallelScheduling = &gMeasuredParallelScheduling;
PxFeature* const PXFEAT_RateModelsWithLifecyclePorts = &gRateModelsWithLifecyclePorts;
PxFeature* const PXFEAT_StepThroughTool = &gStepThroughTool;

EnumMsgIdPairs const TimeseriesInterpolation_values[3] = {
    {generalMessage<px_utility::general::Timeseries_Interp_Unknown>(), -1, 0, nullptr, nullptr},
    {generalMessage<px_utility::general::Timeseries_Interp_zoh>(), 1, 0, nullptr, nullptr},
    {generalMessage<px_utility::general::Timeseries_Interp_linear>(), 2, 0, nullptr, nullptr},
};
EnumMsgIds const TimeseriesInterpolation_EnumStr(3, TimeseriesInterpolation_values, false);
