// Reference model: feeding items to detail records, one add helper per item.
#include "builder.hpp"

#include "px_utility/core_util/kv_eval_util.hpp"

#include "in/in_eval.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "vx/vx.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pxu_model {

namespace {

using Desc = pxChecksumInfoRec::DescIdType;

// Calls add with the item's description arguments (the table's placeholder patterns: none,
// %s, %d, %d %d, %s %d).
template <class Add> void withArgs(ItemSpec const& s, Add&& add) {
    std::vector<DescriptionArg> const& a = s.args;
    switch (a.size()) {
    case 0:
        add();
        return;
    case 1:
        if (a[0].isText) {
            add(a[0].text.c_str());
        } else {
            add(a[0].number);
        }
        return;
    default:
        if (a[0].isText) {
            add(a[0].text.c_str(), a[1].number);
        } else {
            add(a[0].number, a[1].number);
        }
        return;
    }
}

// Calls add with the item's object, typed.
template <class Add> void withObject(ItemSpec const& s, Add&& add) {
    if (s.block != nullptr) {
        add(s.block);
    } else if (s.port != nullptr) {
        add(s.port);
    } else {
        add(s.compBD);
    }
}

// The description entry with its arguments in place of its placeholders, as the record prints
// it (the record cuts a description at 1023 characters; views keep it whole).
std::string describe(ItemSpec const& s) {
    std::string out;
    std::size_t next = 0;
    for (char const* p = pxChecksumInfoRec::descriptionFormat(s.description); *p != 0; ++p) {
        if (*p == '%' && (p[1] == 's' || p[1] == 'd') && next < s.args.size()) {
            DescriptionArg const& a = s.args[next++];
            out += a.isText ? a.text : std::to_string(a.number);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string objectLabel(ItemSpec const& s) {
    if (s.block != nullptr) {
        return "block " + s.block->id;
    }
    if (s.port != nullptr) {
        return "port " + s.port->id;
    }
    return "diagram " + s.compBD->id;
}

std::string numberText(double v) {
    if (std::isnan(v)) {
        return "nan";
    }
    if (std::isinf(v)) {
        return v > 0 ? "inf" : "-inf";
    }
    char text[32];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, v);
        if (std::strtod(text, nullptr) == v) {
            break;
        }
    }
    return text;
}

std::string quoted(std::string const& text) {
    return "'" + text + "'";
}

std::string hexText(std::vector<unsigned char> const& bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string out = "0x";
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string blockerText(pxReuseBlockerType type, std::wstring const& text) {
    char const* key = pxGetReuseBlockerKey(type);
    std::string out = "blocker " + std::to_string(static_cast<int>(type));
    if (key != nullptr) {
        out += std::string(" ") + key;
    }
    if (!text.empty()) {
        out += " " + quoted(ConvertUStringToStdString(text, true));
    }
    return out;
}

} // namespace

Builder::Builder(ModelContext& context, BuildOptions const& options, std::vector<ItemView>* views)
    : context_(context), options_(options), views_(views) {}

Builder::~Builder() = default;

void Builder::begin(std::wstring const& system) {
    bool const top = records_.empty();
    auto rec = std::make_unique<pxChecksumInfoRec>(&context_);
    rec->setSystemName(system);
    rec->setPrintDetails(options_.print && top);
    rec->setSaveDetails(options_.save && top);
    records_.push_back(std::move(rec));
}

std::unique_ptr<pxChecksumInfoValue> Builder::end() {
    auto value = std::make_unique<pxChecksumInfoValue>(*records_.back());
    records_.pop_back();
    return value;
}

matrix::unique_vxarray_ptr Builder::evaluate(std::string const& text) {
    if (!workspace_) {
        workspace_.emplace("pxu checksum");
    }
    in::DataEvaluation const data; // a model is data: nothing prompts, reads or dispatches
    vxArray* out = nullptr;
    pxsvDiagnosticImpl* const d =
        pxu::KVEvalUtil::EvalKorvaExpressionInDesiredWS(text.c_str(), workspace_->ws, 1, &out);
    if (d != nullptr) {
        std::string const reason = pxsvDiagnosticToString(d);
        pxsvDiscardDiagnostic(d);
        vxDestroyArray(out);
        throw ItemFailure("the array expression \"" + text + "\" does not evaluate: " + reason);
    }
    if (out == nullptr) {
        throw ItemFailure("the array expression \"" + text + "\" gives no value");
    }
    return matrix::unique_vxarray_ptr(out);
}

void Builder::add(ItemSpec& s) {
    pxChecksumInfoRec& rec = *records_.back();
    Desc const id = static_cast<Desc>(s.description);
    switch (s.kind) {
    case ItemSpec::kDouble:
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) { rec.addItem(o, s.number, id, a...); });
        });
        break;
    case ItemSpec::kText:
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) { rec.addItem(o, s.text.c_str(), id, a...); });
        });
        break;
    case ItemSpec::kWideText:
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) { rec.addItem(o, s.wide.c_str(), id, a...); });
        });
        break;
    case ItemSpec::kBytes:
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) {
                rec.addBytesItem(o, s.bytes.data(), s.bytes.size(), id, a...);
            });
        });
        break;
    case ItemSpec::kArray: {
        matrix::unique_vxarray_ptr const value = evaluate(s.text);
        vxArray const* const array = value.get();
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) { rec.addItem(o, array, id, a...); });
        });
        if (views_ != nullptr && records_.size() == 1) {
            pxChecksumRec alone;
            alone.addToChecksum(array);
            addView(s, alone);
        }
        return;
    }
    case ItemSpec::kChecksum:
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) { rec.addItem(o, s.nested.get(), id, a...); });
        });
        break;
    case ItemSpec::kBlocker:
        rec.addReuseBlocker(s.block, s.blockerType, pxsvString(s.wide));
        break;
    case ItemSpec::kCallGraphBlocker: {
        pxsvDiagnosticImpl* const d = rec.addReuseBlocker(s.node, s.block, s.blockerType);
        if (d != nullptr) {
            std::string const text = pxsvDiagnosticToString(d);
            pxsvDiscardDiagnostic(d);
            throw ItemFailure("the call-graph blocker failed: " + text);
        }
        if (s.node->handlesBlockers) {
            return; // the node took it: nothing was fed
        }
        break;
    }
    }
    if (views_ != nullptr && records_.size() == 1) {
        pxChecksumRec alone;
        addView(s, alone);
    }
}

// Feeds the item's bytes alone (an array item has fed alone already) and adds its view.
void Builder::addView(ItemSpec const& s, pxChecksumRec& alone) {
    ItemView view;
    switch (s.kind) {
    case ItemSpec::kDouble:
        alone.addToChecksum(s.number);
        view.value = numberText(s.number);
        break;
    case ItemSpec::kText:
        alone.addToChecksum(s.text.c_str());
        view.value = quoted(s.text);
        break;
    case ItemSpec::kWideText:
        alone.addToChecksum(s.wide.c_str());
        view.value = quoted(ConvertUStringToStdString(s.wide, true));
        break;
    case ItemSpec::kBytes:
        alone.addToChecksum(s.bytes.data(), s.bytes.size());
        view.value = hexText(s.bytes);
        break;
    case ItemSpec::kArray:
        view.value = "array " + s.text;
        break;
    case ItemSpec::kChecksum:
        s.nested->addToPxChecksumRec(&alone);
        view.value = s.nested->getValue().toString() + (s.nested->isUnique() ? " unique" : "");
        break;
    case ItemSpec::kBlocker:
    case ItemSpec::kCallGraphBlocker:
        alone.addToChecksum(static_cast<double>(s.blockerType));
        view.value = blockerText(s.blockerType, s.wide);
        break;
    }
    if (s.kind == ItemSpec::kBlocker || s.kind == ItemSpec::kCallGraphBlocker) {
        view.description = "ReuseBlocker";
        view.object = "block " + s.block->id;
    } else {
        view.description = describe(s);
        view.object = objectLabel(s);
    }
    view.digest = pxChecksumValue(alone.getValueAndReset());
    views_->push_back(std::move(view));
}

} // namespace pxu_model
