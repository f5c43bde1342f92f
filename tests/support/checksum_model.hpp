// Test support: a small reference model (blocks, ports, a compiled diagram, call-graph nodes)
// and its checksum context, for the detail record and checksum value tests.
#pragma once

#include "px_utility/model/model.hpp"

namespace pxu::testing {

// The system "top/sys" with blocks "gain" (path top/sys/Gain) and "sum" (keeps no blocker
// records), ports "out1" (named: "Gain Outport Port") and "in2" (unnamed, number 2), "lone"
// (unnamed, no number), the compiled diagram "cbd", and call-graph nodes "plain", "handles"
// (handles its blockers) and "fails" (answers with a diagnostic).
struct SmallModel {
    pxu_model::Model model;
    PXBlock* gain;
    PXBlock* sum;
    pxPort* out1;
    pxPort* in2;
    pxPort* lone;
    PXCompBD* cbd;
    PxFcnCallMgr::PxCallGraphNode* plain;
    PxFcnCallMgr::PxCallGraphNode* handles;
    PxFcnCallMgr::PxCallGraphNode* fails;
    pxu_model::ModelContext context{model};

    SmallModel() {
        gain = &model.blocks.emplace_back();
        gain->id = "gain";
        gain->handle = L"0x1001";
        gain->path = L"top/sys/Gain";
        gain->name = pxsvString(L"Gain");
        sum = &model.blocks.emplace_back();
        sum->id = "sum";
        sum->handle = L"0x1002";
        sum->path = L"elsewhere/Sum";
        sum->name = pxsvString(L"Sum");
        sum->keepsBlockerRecords = false;
        out1 = &model.ports.emplace_back();
        out1->id = "out1";
        out1->handle = "port:out1";
        out1->before = L"Gain";
        out1->after = L"Outport";
        in2 = &model.ports.emplace_back();
        in2->id = "in2";
        in2->handle = "port:in2";
        in2->before = L"Sum";
        in2->after = L"Inport";
        in2->named = false;
        in2->number = 2;
        lone = &model.ports.emplace_back();
        lone->id = "lone";
        lone->handle = "port:lone";
        lone->named = false;
        cbd = &model.compiledDiagrams.emplace_back();
        cbd->id = "cbd";
        cbd->handle = "cbd:sys";
        plain = &model.callGraphNodes.emplace_back();
        plain->id = "plain";
        plain->name = pxsvString(L"fcn_plain");
        handles = &model.callGraphNodes.emplace_back();
        handles->id = "handles";
        handles->name = pxsvString(L"fcn_handles");
        handles->handlesBlockers = true;
        fails = &model.callGraphNodes.emplace_back();
        fails->id = "fails";
        fails->name = pxsvString(L"fcn_fails");
        fails->failWith = "node refused";
    }
    SmallModel(SmallModel const&) = delete;
    SmallModel& operator=(SmallModel const&) = delete;
};

// Fills the description buffer that records share (made on first use), so that leak snapshots
// taken afterwards do not count it.
inline void warmUpChecksumDescriptions() {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    rec.setSaveDetails(true);
    rec.addItem(m.gain, 0.0, pxChecksumInfoRec::DescIdType(19), "");
}

} // namespace pxu::testing
