// Model checksums: the table of item descriptions and the shared buffer that formats them.
#include "px_utility/core_util/checksum_info.hpp"
#include "px_utility/core_util/once_fill_internal.hpp"

#include "pxsv/conversion.hpp"
#include "pxsv/ut_deleter.hpp"
#include "pxsv/wide_text.hpp"
#include "ut/ut_alloc.hpp"

#include <array>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Entry k is the printf format of description id k.
constexpr char const* kDescriptions[pxChecksumInfoRec::kDescriptionCount] = {
    "",
    "EvaluatedValueForVxArrayParam:%s",
    "EvaluatedValueForParam:%s",
    "RunTimeParameter{'%s'}.NumberDimensions",
    "RunTimeParameter{'%s'}.Dimensions",
    "RunTimeParameter{'%s'}.DataType",
    "RunTimeParameter{'%s'}.Complex",
    "RunTimeParameter{'%s'}.Interfaced",
    "RunTimeParameter{'%s'}.Value",
    "RunTimeParameter{'%s'}.GXCInfo",
    "RunTimeParameter{'%s'}.Name",
    "RunTimeParameter{'%s'}.Testpointed",
    "RunTimeParameter{'%s'}.Group",
    "NonTunableParameter(%d)",
    "SfcnName",
    "SfcnChecksum0",
    "SfcnChecksum1",
    "SfcnChecksum2",
    "SfcnChecksum3",
    "%s",
    "PreprocessorCondition",
    "VariantCondition",
    "CompiledDWorkInfo.Name",
    "CompiledDWorkInfo.Group",
    "CompiledDWorkInfo.Width",
    "CompiledDWorkInfo.Complex",
    "CompiledDWorkInfo.UsedAsDState",
    "CompiledDWorkInfo.GXCStorageClass",
    "CompiledDWorkInfo.GXCStorageTypeQualifier",
    "CompiledDWorkInfo.ArraySize",
    "CompiledDWorkInfo.DataType",
    "SystemIsConstant",
    "SubsystemUpdateMethodExists",
    "SubsystemResetStatesWhenEnabling",
    "SubsystemVarSizeType",
    "NumContZcSignalElements",
    "ZCEventInfo",
    "CompiledSysNameForFcnOrFileName",
    "RelativeInputSignalPath(%d)",
    "RelativeOutputSignalPath(%d)",
    "NumberOfCanonicalInputs",
    "NumberOfCanonicalOutputs",
    "NumberOfCanonicalParameters",
    "NumberOfCanonicalDWorks",
    "CanonicalInput(%d).RegionLength",
    "CanonicalInput(%d).ScalarPassByReference",
    "CanonicalInput(%d).MdlRefPassRootInputsByRefModifier",
    "CanonicalInput(%d).actDstInfo(%d).SimBlockIdxArrayEl",
    "CanonicalInput(%d).actDstInfo(%d).Port",
    "CanonicalInput(%d).actDstInfo(%d).StartEl",
    "CanonicalInput(%d).actDstInfo(%d).CanIdx",
    "CanonicalOutput(%d).SimBlockIndexArray(%d)",
    "CanonicalOutput(%d).SourcePortIndex",
    "CanonicalOutput(%d).SourceBlockRelativePath",
    "CanonicalParameter(%d).Index",
    "CanonicalParameter(%d).Identifier",
    "CanonicalParameter(%d).Dimensions(%d)",
    "CanonicalParameter(%d).DataType",
    "CanonicalParameter(%d).IsComplex",
    "CanonicalParameter(%d).ArgValuePrefix",
    "ChildParameterGXCInfo(%d)",
    "CompiledDimensionsForCodeGeneration(%d)",
    "CompiledDimensionsForCodeGeneration",
    "CompiledSymbolicDimensions",
    "NumberOfFcnCallInitiatorPoints",
    "FcnCallInitiatorInfo(%d).InitBlockName",
    "FcnCallInitiatorInfo(%d).InitPortIdx",
    "FcnCallInitiatorInfo(%d).InitElemIdx",
    "CompiledComplexSignal",
    "CompiledWidth",
    "CompiledDataType",
    "ModelDependencyForAsyncTs",
    "CompiledSourceSampleTime",
    "NumberOfInputPorts",
    "CompiledInportCinId",
    "GraphicalSource.BlockName",
    "GraphicalSource.OutputPortNumber",
    "CompiledDirectFeedThru",
    "ReadsInputInStartFcn",
    "NumberOfOutputPorts",
    "ConstDrivingRootAUTOSAROPort",
    "InvariantBlockOutput",
    "GraphicalDestination.BlockName",
    "GraphicalDestination.InputPortNumber",
    "ComputesOutputInStart",
    "ICAttributes",
    "CompiledBlockIndex",
    "CompiledTag",
    "IsPreCompSingleRateBlock",
    "InputPortSampleTime(%d)",
    "OutputPortSampleTime(%d)",
    "IndexedSampleTime(%d)",
    "BlockSampleTime",
    "CompiledNumberOfContinuousStates",
    "CompiledNonSampledZeroCrossings",
    "CompiledZeroCrossingEvents",
    "NumNonReusableOutputPorts",
    "StructuralChecksum",
    "ParameterChecksum",
    "CompiledSharedCanonicalInputs",
    "InterfaceChecksum",
    "ContentsChecksum",
    "ConfigSetSharedFcnChecksum",
    "TID01EQ",
    "CompiledStartTime",
    "CompiledStopTime",
    "CompiledFixedStepSize",
    "FuncProtoCtrl",
    "Autosar",
    "CPPEncapsulation",
    "UserDefinedTypesChecksum",
    "SlvrUseSparseOrAnalyticalJacobian",
    "SolverAbsoluteToleranceType",
    "IsFixedStepSolver",
    "IsDatasetLogging",
    "GXCVersion",
    "CompiledPortInfo.Block",
    "CompiledPortInfo.PortIndex",
    "CompiledPortInfo.SignalName",
    "CompiledPortInfo.GXCStorageClass",
    "CompiledPortInfo.GXCStorageTypeQualifier",
    "CompiledPortInfo.Viewer(%d).BlockPath",
    "ConfigSetChecksumItems",
    "GlobalWorkspaceChecksum",
    "ReusableSystem('%s').LinkStatus",
    "ModelInterfaceChecksum",
    "ModelContentsChecksum",
    "RunTimeParameter{'%s'}.RTParamCSInfo.ParamType",
    "RunTimeParameter{'%s'}.RTParamCSInfo.DataType",
    "RunTimeParameter{'%s'}.RTParamCSInfo.RTPRTParamCSInfo",
    "RunTimeParameter{'%s'}.RTParamCSInfo.Width",
    "RunTimeParameter{'%s'}.RTParamCSInfo.OutputAsMatrix",
    "RunTimeParameter{'%s'}.RTParamCSInfo.Name",
    "RunTimeParameter{'%s'}.RTParamCSInfo.IsConstantData",
    "RunTimeParameter{'%s'}.RTParamCSInfo.Data",
    "TunableMaskParameter{'%s'}.RTParamCSInfo.HasInterfacableVar",
    "NumberOfMasks",
    "BlockFullPath",
    "StartFcnIsEmpty",
    "InitializeFcnIsEmpty",
    "SystemInitializeFcnIsEmpty",
    "SystemResetFcnIsEmpty",
    "OutputFcnIsEmpty",
    "UpdateFcnIsEmpty",
    "DerivativeFcnIsEmpty",
    "ForcingFunctionFcnIsEmpty",
    "MassMatrixFcnIsEmpty",
    "EnableFcnIsEmpty",
    "DisableFcnIsEmpty",
    "ZeroCrossingFcnIsEmpty",
    "ProjectionFcnIsEmpty",
    "InterfaceChecksum from model '%s'",
    "ContentsChecksum from model '%s'",
    "Checksum0",
    "Checksum1",
    "Checksum2",
    "Checksum3",
    "OwningIteratorDWorkIdx",
    "FcnParseInfo",
    "ElseParseInfo(%d)",
    "GlobalDataStoreAccess",
    "GlobalDataStoreAliasName",
    "FromWorkspaceTime",
    "FromWorkspaceRealData",
    "FromWorkspaceImagData",
    "FromWorkspaceVariableDimension",
    "FromWorkspaceUnits",
    "OutportSignalLabel",
    "SfcnFileDate",
    "SfcnWQBFileDate",
    "SfcnModuleDate(%s)",
    "ProbeSampleTimeDataForChecksum",
    "ToWorkspaceBlockPath",
    "SubsystemInputCompiledMinMax",
    "StringChecksum",
    "SharedFcnUDTypeHeader",
    "SharedFcnBlockOutput(%s: %d).GlobalInGXC",
    "SharedFcnBlockOutput(%s: %d).NotReusable",
    "SharedFcnBlockOutput(%s: %d).OptInIR",
    "SharedFcnSignalName(%s: %d)",
    "SharedFcnChecksum",
    "BlkDescription",
    "BlkReqInfo",
    "VeridanStartComment",
    "VeridanEndComment",
    "PlexaFunctionMapping",
    "ImplicitIterPassNumItersAsArgInGXC",
    "ImplicitIterNumItersIfNotPassed",
    "ModelBlockNormalModeVisibility",
    "RootInportExportFcnMethodName",
    "CollapseNonTrivialExpressions",
    "ModelBlockFcnCallInput",
    "CoderConfiguration",
    "MessageQueueCheck",
    "",
};

using Signature = pxChecksumInfoRec::Signature;

// The placeholders of format in order (see pxChecksumInfoRec::Signature); kNoSignature for a
// conversion other than %s and %d or more placeholders than a signature holds. "%%" is none.
constexpr Signature placeholderSignature(char const* format) {
    // Packs the placeholder kinds into one number, first placeholder in the lowest bits. For
    // "SharedFcnSignalName(%s: %d)" the text code goes in at shift 0 and the int code at shift
    // kSignatureBits. A format without placeholders gives 0.
    unsigned signature = 0;
    int shift = 0;
    for (char const* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            continue;
        }
        ++p;
        // p now stands on the second "%" and the loop's own step moves past it. Without this skip,
        // that "%" would be refused as an unknown conversion.
        if (*p == '%') {
            continue;
        }
        // A lone "%" at the end of a format stops here too: p is then on the terminator, which is
        // neither letter, so the function returns before the loop could step beyond the text. The
        // limit of 16 is on bits already used, not on the number of placeholders.
        if ((*p != 's' && *p != 'd') || shift >= 16) {
            return pxChecksumInfoRec::kNoSignature;
        }
        // The code is widened to unsigned before the shift, so the shifting and joining are done
        // in unsigned arithmetic and narrowed to Signature only once, at the end.
        signature |= unsigned{*p == 's' ? pxChecksumInfoRec::kTextPlaceholder
                                        : pxChecksumInfoRec::kIntPlaceholder}
                     << shift;
        shift += pxChecksumInfoRec::kSignatureBits;
    }
    return static_cast<Signature>(signature);
}

// Expands K to 0, 1, 2 and so on, making one placeholderSignature call per table entry. Entry k of
// the result therefore describes kDescriptions[k].
template <std::size_t... K>
constexpr std::array<Signature, sizeof...(K)> signaturesOf(std::index_sequence<K...>) {
    return {{placeholderSignature(kDescriptions[K])...}};
}

// Worked out at compile time, which also guards the table's length: a row missing at the end of
// kDescriptions would be a null pointer, and reading through it is not a constant expression, so
// the build fails.
constexpr std::array<Signature, pxChecksumInfoRec::kDescriptionCount> kSignatures =
    signaturesOf(std::make_index_sequence<pxChecksumInfoRec::kDescriptionCount>());

// A plain loop, so that the assertion below can test the whole table in one constant expression.
constexpr bool everyEntryHasASignature() {
    for (Signature const s : kSignatures) {
        if (s == pxChecksumInfoRec::kNoSignature) {
            return false;
        }
    }
    return true;
}
static_assert(everyEntryHasASignature(), "description entries use only %s and %d");
// These two fix the numbering at places where a shift shows. Entry 13, "NonTunableParameter(%d)",
// stands between one that takes a text and one that takes nothing, so a row added or dropped
// before it breaks the build.
static_assert(kSignatures[13] == pxChecksumInfoRec::argumentSignature<int>());
// Entry 176 is the first of four that take a text and an int, and entry 175 takes nothing. A row
// inserted anywhere before it moves entry 175 here and fails the build. When adding a description,
// keep existing ids in place.
static_assert(kSignatures[176] == pxChecksumInfoRec::argumentSignature<char const*, int>());

// Capacity of the formatting buffer in wide characters, terminator included.
constexpr std::size_t kDescriptionBufferUnits = 1024;

// The buffer shared by every record: a host block for the wide result and the narrow text
// handed out. The block is made on first use through a once-fill, so concurrent first calls make
// it once, and a first use that finds no memory throws and leaves the next call to try again.
struct DescriptionBuffer {
    // Guards the making of wide only; narrow starts as an empty string and needs no such step.
    pxu::OnceFlag once;
    std::unique_ptr<wchar_t, TUtDeleter> wide;
    // Holds the characters that getDescription's result points to, so they outlive the call but
    // are replaced by the next one.
    std::string narrow;
};

// The way to reach the buffer: after it returns, wide is not null, so getDescription writes
// through it without a test. The lambda needs no capture because buffer has static storage.
DescriptionBuffer& descriptionBuffer() {
    static DescriptionBuffer buffer;
    pxu::callOnce(buffer.once, [] {
        // The size is in bytes, hence the factor: 1024 units take 4096 bytes where wchar_t has 4.
        // The same unit count, without the factor, is the limit given to the formatter.
        buffer.wide.reset(
            static_cast<wchar_t*>(utMalloc(kDescriptionBufferUnits * sizeof(wchar_t))));
        if (buffer.wide == nullptr) {
            throw std::bad_alloc();
        }
    });
    return buffer;
}

} // namespace

// The class's own copy of the table, indexed by the same ids, since kSignatures is local to this
// file. Its initialiser is a compile-time constant, so it is filled before any dynamic
// initialisation runs.
std::array<pxChecksumInfoRec::Signature, pxChecksumInfoRec::kDescriptionCount> const
    pxChecksumInfoRec::kDescriptionSignatures = kSignatures;

// Never returns: it builds the message and throws. Giving a text to description 13 reads
// "pxChecksumInfoRec: description 13 takes %d, given %s"; giving an int to description 14 reads
// "takes none, given %d".
void pxChecksumInfoRec::refuseDescriptionArguments(int id, Signature given) {
    std::string what = "pxChecksumInfoRec: description " + std::to_string(id);
    // The assertion above rules this value out for entries of the table, so here it means an id
    // outside it. The range in the message is written out by hand and must follow
    // kDescriptionCount.
    if (descriptionSignature(id) == kNoSignature) {
        what += " does not exist (ids are 0 to 194)";
    } else {
        auto const placeholders = [](Signature s) {
            std::string text;
            // Takes codes from the low end, so they are listed in the order of the format.
            // Stopping at 0 works only while both placeholder codes are non-zero, and the mask of
            // 3 only while they fit in two bits.
            for (; s != 0; s = static_cast<Signature>(s >> kSignatureBits)) {
                text += (s & 3) == kTextPlaceholder ? " %s" : " %d";
            }
            return text.empty() ? std::string(" none") : text;
        };
        what += " takes" + placeholders(descriptionSignature(id)) + ", given" + placeholders(given);
    }
    throw std::invalid_argument(what);
}

// Both ends are tested because id is a signed int. The result points to a string literal, so it
// stays valid for the whole run and must not be freed.
char const* pxChecksumInfoRec::descriptionFormat(int id) noexcept {
    return id >= 0 && id < kDescriptionCount ? kDescriptions[id] : nullptr;
}

// Formats into the shared wide block, then converts to the shared narrow text. The id indexes the
// table directly and the arguments are read as the format dictates, so the caller must already
// have matched both. Copy the result if it is needed beyond the next call, which overwrites it.
char const* pxChecksumInfoRec::getDescription(DescIdType id, std::va_list arguments) {
    DescriptionBuffer& buffer = descriptionBuffer();
    wchar_t* const wide = buffer.wide.get();
    std::va_list copy;
    // The formatter consumes the copy, leaving the caller's list where it was; the caller still
    // has to end its own.
    va_copy(copy, arguments);
    int const n = pxsvVSnprintf(wide, kDescriptionBufferUnits, kDescriptions[id], copy);
    va_end(copy);
    // After a failed format the block's content cannot be relied on, so it is cut to an empty
    // text. The caller then gets an empty description, not a null pointer or leftovers of an
    // earlier one.
    if (n < 0) {
        wide[0] = 0;
    }
    // Stored in the buffer before its characters are handed out; a pointer into the temporary
    // itself would dangle on return.
    buffer.narrow = ConvertUStringToStdString(wide, true);
    return buffer.narrow.c_str();
}

// The variadic front of getDescription, with the same demands on id and arguments. The id is a
// plain int, which argument promotion leaves unchanged, as va_start requires of the last named
// parameter.
char const* pxChecksumInfoRec::formatDescription(int id, ...) {
    std::va_list args;
    va_start(args, id);
    // Ends the list on every way out, including the std::bad_alloc that making the buffer can
    // throw. It is created after va_start, so it never ends a list that was not started.
    struct End {
        std::va_list& a;
        ~End() { va_end(a); }
    } const end{args};
    return getDescription(static_cast<DescIdType>(id), args);
}
