// Reference model: feeding a model file's items to a detail record, one add helper per item.
#include "model_file.hpp"
#include "workspace.hpp"

#include "px_utility/core_util/kv_eval_util.hpp"

#include "in/in_eval.hpp"

#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "vx/vx.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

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

// The elements of a and of every array it holds (cells, structure fields), without recursion.
std::size_t elementsIn(vxArray const* a) {
    std::size_t total = 0;
    std::vector<vxArray const*> pending{a};
    while (!pending.empty()) {
        vxArray const* const x = pending.back();
        pending.pop_back();
        if (x == nullptr) {
            continue;
        }
        std::size_t const n = x->get_number_of_elements();
        total += n;
        if (vxGetClassID(x) == vxCellClass) {
            for (std::size_t i = 0; i < n; ++i) {
                pending.push_back(vxGetCell(x, i));
            }
        } else if (vxGetClassID(x) == vxStructClass) {
            std::size_t const fields = static_cast<std::size_t>(x->get_number_of_struct_fields());
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t f = 0; f < fields; ++f) {
                    pending.push_back(x->get_struct_field_by_number(i, f));
                }
            }
        }
    }
    return total;
}

// Lowers the evaluator's bound on one array's elements while alive.
class EvalElementBound {
public:
    explicit EvalElementBound(std::size_t limit)
        : previous_(in::setMaxEvalElements(
              std::min(std::max<std::size_t>(limit, 1), in::kMaxEvalElements))) {}
    ~EvalElementBound() { in::setMaxEvalElements(previous_); }
    EvalElementBound(EvalElementBound const&) = delete;
    EvalElementBound& operator=(EvalElementBound const&) = delete;

private:
    std::size_t previous_;
};

class Builder {
public:
    Builder(ModelFile const& file, ModelContext& context, BuildOptions const& options)
        : file_(file), context_(context), options_(options) {}

    std::unique_ptr<pxChecksumInfoValue> build(ChecksumSpec const& spec, bool top,
                                               std::vector<ItemView>* views) {
        pxChecksumInfoRec rec(&context_);
        rec.setSystemName(spec.system);
        rec.setPrintDetails(options_.print && top);
        rec.setSaveDetails(options_.save && top);
        for (ItemSpec const& item : spec.items) {
            add(rec, item, top ? views : nullptr);
        }
        return std::make_unique<pxChecksumInfoValue>(rec);
    }

private:
    [[noreturn]] void fail(ItemSpec const& s, std::string const& what) const {
        throw ModelError(file_.name + ": " + s.where + ": " + what);
    }

    [[noreturn]] void failBound(ItemSpec const& s) const {
        fail(s, "the model's arrays hold more than " + std::to_string(options_.maxElements) +
                    " elements in all (raise the bound with --max-elements)");
    }

    matrix::unique_vxarray_ptr evaluate(ItemSpec const& s) {
        if (!workspace_) {
            workspace_.emplace("pxu checksum");
        }
        std::size_t const left = options_.maxElements - std::min(elements_, options_.maxElements);
        vxArray* out = nullptr;
        pxsvDiagnosticImpl* d = nullptr;
        {
            EvalElementBound const bound(left);
            d = pxu::KVEvalUtil::EvalKorvaExpressionInDesiredWS(s.text.c_str(), workspace_->ws, 1,
                                                                &out);
        }
        if (d != nullptr) {
            std::string const text = pxsvDiagnosticToString(d);
            pxsvDiscardDiagnostic(d);
            vxDestroyArray(out);
            if (left < in::kMaxEvalElements &&
                text.find("korva:in:ArrayTooLarge") != std::string::npos) {
                failBound(s);
            }
            fail(s, "the array expression \"" + s.text + "\" does not evaluate: " + text);
        }
        if (out == nullptr) {
            fail(s, "the array expression \"" + s.text + "\" gives no value");
        }
        matrix::unique_vxarray_ptr value(out);
        elements_ += elementsIn(value.get());
        if (elements_ > options_.maxElements) {
            failBound(s);
        }
        return value;
    }

    void add(pxChecksumInfoRec& rec, ItemSpec const& s, std::vector<ItemView>* views) {
        Desc const id = static_cast<Desc>(s.description);
        pxChecksumRec alone; // the item's own bytes, for views
        ItemView view;
        bool fed = true;
        switch (s.kind) {
        case ItemSpec::kDouble:
            withObject(s, [&](auto const* o) {
                withArgs(s, [&](auto... a) { rec.addItem(o, s.number, id, a...); });
            });
            alone.addToChecksum(s.number);
            view.value = numberText(s.number);
            break;
        case ItemSpec::kText:
            withObject(s, [&](auto const* o) {
                withArgs(s, [&](auto... a) { rec.addItem(o, s.text.c_str(), id, a...); });
            });
            alone.addToChecksum(s.text.c_str());
            view.value = quoted(s.text);
            break;
        case ItemSpec::kWideText:
            withObject(s, [&](auto const* o) {
                withArgs(s, [&](auto... a) { rec.addItem(o, s.wide.c_str(), id, a...); });
            });
            alone.addToChecksum(s.wide.c_str());
            view.value = quoted(ConvertUStringToStdString(s.wide, true));
            break;
        case ItemSpec::kBytes:
            withObject(s, [&](auto const* o) {
                withArgs(s, [&](auto... a) {
                    rec.addBytesItem(o, s.bytes.data(), s.bytes.size(), id, a...);
                });
            });
            alone.addToChecksum(s.bytes.data(), s.bytes.size());
            view.value = hexText(s.bytes);
            break;
        case ItemSpec::kArray: {
            matrix::unique_vxarray_ptr const value = evaluate(s);
            vxArray const* const array = value.get();
            withObject(s, [&](auto const* o) {
                withArgs(s, [&](auto... a) { rec.addItem(o, array, id, a...); });
            });
            alone.addToChecksum(array);
            view.value = "array " + s.text;
            break;
        }
        case ItemSpec::kChecksum: {
            std::unique_ptr<pxChecksumInfoValue> const nested = build(*s.nested, false, nullptr);
            withObject(s, [&](auto const* o) {
                withArgs(s, [&](auto... a) { rec.addItem(o, nested.get(), id, a...); });
            });
            nested->addToPxChecksumRec(&alone);
            view.value = nested->getValue().toString() + (nested->isUnique() ? " unique" : "");
            break;
        }
        case ItemSpec::kBlocker:
            rec.addReuseBlocker(s.block, s.blockerType, pxsvString(s.wide));
            alone.addToChecksum(static_cast<double>(s.blockerType));
            view.value = blockerText(s.blockerType, s.wide);
            break;
        case ItemSpec::kCallGraphBlocker: {
            pxsvDiagnosticImpl* const d = rec.addReuseBlocker(s.node, s.block, s.blockerType);
            if (d != nullptr) {
                std::string const text = pxsvDiagnosticToString(d);
                pxsvDiscardDiagnostic(d);
                fail(s, "the call-graph blocker failed: " + text);
            }
            fed = !s.node->handlesBlockers;
            alone.addToChecksum(static_cast<double>(s.blockerType));
            view.value = blockerText(s.blockerType, L"");
            break;
        }
        }
        if (views != nullptr && fed) {
            if (s.kind == ItemSpec::kBlocker || s.kind == ItemSpec::kCallGraphBlocker) {
                view.description = "ReuseBlocker";
                view.object = "block " + s.block->id;
            } else {
                view.description = rec.getDetailItems().back()->description();
                view.object = objectLabel(s);
            }
            view.digest = pxChecksumValue(alone.getValueAndReset());
            views->push_back(std::move(view));
        }
    }

    static std::string blockerText(pxReuseBlockerType type, std::wstring const& text) {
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

    ModelFile const& file_;
    ModelContext& context_;
    BuildOptions const& options_;
    std::optional<Workspace> workspace_; // made when the first array item is evaluated
    std::size_t elements_ = 0;           // held by the arrays made so far
};

} // namespace

BuiltChecksum buildChecksum(ModelFile const& file, ModelContext& context,
                            BuildOptions const& options) {
    BuiltChecksum out;
    BuildOptions effective = options;
    // Views take each item's description from its saved detail.
    effective.save = options.save || options.views;
    Builder builder(file, context, effective);
    out.value = builder.build(file.checksum, true, options.views ? &out.views : nullptr);
    return out;
}

} // namespace pxu_model
