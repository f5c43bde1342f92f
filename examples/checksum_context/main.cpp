// The headline job in C++: an application's own checksum context over its blocks and ports, two
// model checksums built with details saved and printed, and the item that makes them differ.
// The library sees the application's objects only as pointers; the context turns them into text.
#include <korva/host.hpp>
#include <px_utility/px_utility.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The application's objects. The library declares these names and never looks inside them.
class PXBlock {
public:
    std::wstring handle;
    std::wstring path;
    pxsvString name;
};

class pxPort {
public:
    PXBlock const* block;
    std::string handle;
    int number;
};

class PXCompBD {
public:
    std::string handle;
};

namespace PxFcnCallMgr {
class PxCallGraphNode {
public:
    pxsvString name;
};
} // namespace PxFcnCallMgr

namespace {

// The nine operations a detail record asks of its application.
class Context final : public pxChecksumInfoContext {
public:
    std::wstring getBlockHandle(PXBlock const* block) const override { return block->handle; }
    std::wstring getRelativeBlockPath(PXBlock const* block,
                                      std::wstring const& systemName) const override {
        std::wstring const& path = block->path;
        if (path.compare(0, systemName.size(), systemName) == 0 &&
            path.size() > systemName.size() && path[systemName.size()] == L'/') {
            return path.substr(systemName.size() + 1);
        }
        return path;
    }
    std::string getPortHandle(pxPort const* port) const override { return port->handle; }
    std::string getCompiledBDHandle(PXCompBD const* compBD) const override {
        return compBD->handle;
    }
    // Ports print as "<block> Outport <number>" (false: the number, not the word "Port").
    bool describePort(pxPort const* port, std::wstring const&, std::wstring& before,
                      std::wstring& after, int& number) const override {
        before = port->block->name.str();
        after = L"Outport";
        number = port->number;
        return false;
    }
    pxsvString const& getBlockName(PXBlock const* block) const override { return block->name; }
    pxsvString const& getCallGraphNodeName(PxFcnCallMgr::PxCallGraphNode* node) const override {
        return node->name;
    }
    // The application records each blocker and answers with its identifier.
    int createNewReuseBlocker(PXBlock const* block, pxReuseBlockerType type,
                              pxsvString const&) const override {
        blockers_.push_back({block, type});
        return static_cast<int>(blockers_.size()) - 1;
    }
    // This application handles no blocker at call-graph nodes itself.
    void handleCallGraphReuseBlocker(PxFcnCallMgr::PxCallGraphNode*, PXBlock const*,
                                     pxReuseBlockerType, pxsvDiagnosticImpl**,
                                     bool& handled) const override {
        handled = false;
    }

private:
    struct Blocker {
        PXBlock const* block;
        pxReuseBlockerType type;
    };
    mutable std::vector<Blocker> blockers_;
};

// The description table entry with this text.
pxChecksumInfoRec::DescIdType entry(char const* text) {
    for (int k = 0; k < pxChecksumInfoRec::kDescriptionCount; ++k) {
        if (std::strcmp(pxChecksumInfoRec::descriptionFormat(k), text) == 0) {
            return static_cast<pxChecksumInfoRec::DescIdType>(k);
        }
    }
    std::fprintf(stderr, "no description \"%s\"\n", text);
    std::exit(1);
}

struct Model {
    PXBlock gain{L"0x1001", L"plant/Controller/Gain", pxsvString(L"Gain")};
    PXBlock sum{L"0x1002", L"plant/Controller/Sum", pxsvString(L"Sum")};
    pxPort gainOut{&gain, "port:0x1001:out:1", 1};
    PXCompBD diagram{"cbd:plant/Controller"};
};

// One checksum of the controller with the gain's value given, details printed and saved.
std::unique_ptr<pxChecksumInfoValue> checksum(Model const& m, Context const& context, double gain) {
    pxChecksumInfoRec rec(&context);
    rec.setSystemName(L"plant/Controller");
    rec.setPrintDetails(true); // the "<CSDBG>" lines, through the host's print
    rec.setSaveDetails(true);  // one checksumItem per item, taken over by the value
    rec.addItem(&m.gain, gain, entry("EvaluatedValueForParam:%s"), "Gain");
    rec.addItem(&m.gainOut, 1.0, entry("CompiledWidth"));
    rec.addItem(&m.gainOut, "double", entry("CompiledDataType"));
    rec.addItem(&m.sum, L"Sums the two errors", entry("BlkDescription"));
    rec.addItem(&m.diagram, 0.01, entry("CompiledSourceSampleTime"));
    rec.addReuseBlocker(&m.sum, PX_RB_DATA_STORE_READ_OR_WRITE, pxsvString(L""));
    return std::make_unique<pxChecksumInfoValue>(rec);
}

// The handle of a saved item's object, through the context.
std::string handleOf(Context const& context, checksumItem const& item) {
    switch (item.objectKind()) {
    case checksumItem::kBlock: {
        std::wstring const h = context.getBlockHandle(static_cast<PXBlock const*>(item.object()));
        return std::string(h.begin(), h.end()); // the handles here are ASCII
    }
    case checksumItem::kPort:
        return context.getPortHandle(static_cast<pxPort const*>(item.object()));
    case checksumItem::kCompiledBD:
        return context.getCompiledBDHandle(static_cast<PXCompBD const*>(item.object()));
    default:
        return "";
    }
}

// The saved value as text (the kinds this example feeds).
std::string valueText(checksumItem const& item) {
    switch (item.valueKind()) {
    case checksumItem::kDouble:
        return std::to_string(item.doubleValue());
    case checksumItem::kText:
    case checksumItem::kBytesText:
        return item.textValue();
    case checksumItem::kWideText: {
        std::wstring const w = item.wideTextValue();
        return std::string(w.begin(), w.end());
    }
    default:
        return "";
    }
}

void printDetails(char const* title, Context const& context, pxChecksumInfoValue const& v) {
    std::printf("%s: %s%s\n", title, v.getValue().toString().c_str(),
                v.isUnique() ? " unique" : "");
    std::size_t n = 0;
    for (auto const& item : v.getDetailItems()) {
        std::printf("  %zu  %-22s %-28s %s\n", ++n, handleOf(context, *item).c_str(),
                    item->description(), valueText(*item).c_str());
    }
}

} // namespace

int main() {
    Model const m;
    Context const context; // must outlive the records and the values
    std::printf("== checksum A\n");
    std::unique_ptr<pxChecksumInfoValue> const a = checksum(m, context, 2.5);
    std::printf("== checksum B\n");
    std::unique_ptr<pxChecksumInfoValue> const b = checksum(m, context, 3.0);
    printDetails("A", context, *a);
    printDetails("B", context, *b);

    if (a->getValue() == b->getValue()) {
        std::fprintf(stderr, "the checksums should differ\n");
        return 1;
    }
    // The saved items in order: the first whose description, object or value differs.
    auto ia = a->getDetailItems().begin();
    auto ib = b->getDetailItems().begin();
    for (std::size_t n = 1; ia != a->getDetailItems().end() && ib != b->getDetailItems().end();
         ++ia, ++ib, ++n) {
        checksumItem const& x = **ia;
        checksumItem const& y = **ib;
        if (x.object() != y.object() || std::strcmp(x.description(), y.description()) != 0 ||
            valueText(x) != valueText(y)) {
            std::printf("the checksums differ at item %zu: '%s' of %s: %s -> %s\n", n,
                        x.description(), handleOf(context, x).c_str(), valueText(x).c_str(),
                        valueText(y).c_str());
            return std::strcmp(x.description(), "EvaluatedValueForParam:Gain") == 0 ? 0 : 1;
        }
    }
    std::fprintf(stderr, "no item differs\n");
    return 1;
}
