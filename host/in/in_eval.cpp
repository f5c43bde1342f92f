// in eval: parses expression text with the host parser and runs its statements in a workspace.
#include "in/in_eval.hpp"
#include "in/in_eval_internal.hpp"

#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"
#include "kps/kps_parser.hpp"
#include "pxsv/conversion.hpp"
#include "vx/vx_matrix.hpp"
#include "vx/vx_object.hpp"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <utility>

namespace in::eval {

namespace {

// Numbers are read in the C locale whatever the process's locale is.
double parseNumber(std::string const& text) {
    static locale_t const c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c != static_cast<locale_t>(nullptr) ? strtod_l(text.c_str(), nullptr, c)
                                               : std::strtod(text.c_str(), nullptr);
}

bool isChainCode(std::uint32_t code) noexcept {
    return (code >= kps::nt_oror && code <= kps::nt_multiplicative) || code == kps::nt_power;
}

bool isReferenceCode(std::uint32_t code) noexcept {
    return code == kps::nt_field_reference || code == kps::nt_dynamic_field_reference ||
           code == kps::nt_index || code == kps::nt_transpose;
}

BinaryOp binaryOpOf(std::uint16_t token) {
    switch (token) {
    case kps::tok_plus:
        return BinaryOp::add;
    case kps::tok_minus:
        return BinaryOp::sub;
    case kps::tok_mul:
        return BinaryOp::mtimes;
    case kps::tok_div:
        return BinaryOp::mrdivide;
    case kps::tok_ldiv:
        return BinaryOp::mldivide;
    case kps::tok_emul:
        return BinaryOp::times;
    case kps::tok_ediv:
        return BinaryOp::rdivide;
    case kps::tok_eldiv:
        return BinaryOp::ldivide;
    case kps::tok_pow:
        return BinaryOp::mpower;
    case kps::tok_epow:
        return BinaryOp::power;
    case kps::tok_eq:
        return BinaryOp::eq;
    case kps::tok_ne:
    case kps::tok_ne_bang:
        return BinaryOp::ne;
    case kps::tok_lt:
        return BinaryOp::lt;
    case kps::tok_le:
        return BinaryOp::le;
    case kps::tok_gt:
        return BinaryOp::gt;
    case kps::tok_ge:
        return BinaryOp::ge;
    case kps::tok_and:
        return BinaryOp::and_;
    case kps::tok_or:
        return BinaryOp::or_;
    default:
        fail(korva::in::Unsupported("this operator"));
    }
}

template <class C> class Evaluator {
public:
    using Node = _K_parse_tree_T<C>;

    Evaluator(inWorkSpace_tag* ws, C const* text, std::size_t length)
        : ws_(ws), text_(text), length_(length) {}

    // Runs the statements of a mode-3 tree; returns the values of the last one (see in_eval.hpp).
    Values run(Node const* root, int nlhs) {
        Values out;
        Node const* list = root->child(0);
        Node const* last = nullptr;
        for (std::uint32_t g = 0; g < list->child_count(); ++g) {
            Node const* group = list->child(g);
            for (std::uint32_t s = 0; s < group->child_count(); ++s) {
                Node const* statement = group->child(s);
                bool const isLast = g + 1 == list->child_count() && s + 1 == group->child_count();
                out.clear();
                last = statement;
                if (statement->is_nonterminal() &&
                    statement->nonterminal_code() == kps::nt_assignment) {
                    runAssignment(statement);
                } else {
                    out = eval(statement, isLast ? nlhs : 0);
                }
            }
        }
        auto const wanted = static_cast<std::size_t>(nlhs);
        if (out.size() < wanted) {
            fail(korva::in::ValueCount(last != nullptr ? snippet(last) : std::string(), out.size(),
                                       wanted));
        }
        if (wanted > 0) {
            out.resize(wanted);
        }
        return out;
    }

private:
    struct EndContext {
        vxArray const* value;
        std::size_t position;
        std::size_t count;
    };
    struct EndScope {
        EndScope(std::vector<EndContext>& s, EndContext c) : stack(s) { stack.push_back(c); }
        ~EndScope() { stack.pop_back(); }
        EndScope(EndScope const&) = delete;
        EndScope& operator=(EndScope const&) = delete;
        std::vector<EndContext>& stack;
    };

    // ---- Text of nodes

    std::string tokenName(Node const* token) const {
        std::string out;
        out.reserve(static_cast<std::size_t>(token->v.text_length));
        for (std::uint64_t i = 0; i < token->v.text_length; ++i) {
            // Names and numbers are ASCII (the lexer takes nothing else outside literals).
            out += static_cast<char>(token->token_text()[i]);
        }
        return out;
    }

    // The source text of a node for messages, cut to a readable length.
    std::string snippet(Node const* n) const {
        constexpr std::size_t kLongest = 60;
        std::size_t const start = n->start;
        std::size_t const end = std::min<std::size_t>(n->end, length_);
        std::size_t const count = end > start ? end - start : 0;
        std::basic_string<C> part(text_ + start, std::min(count, kLongest));
        std::string out;
        if constexpr (sizeof(C) == 1) {
            out = part;
        } else {
            out = ConvertUStringToStdString(part, true);
        }
        return count > kLongest ? out + "..." : out;
    }

    // ---- Expressions

    ArrayPtr one(Node const* n) {
        Values v = eval(n, 1);
        if (v.size() != 1) {
            fail(korva::in::ValueCount(snippet(n), v.size(), 1));
        }
        return std::move(v[0]);
    }

    Values eval(Node const* n, int nargout) {
        if (n->is_token()) {
            if (n->token_code == kps::tok_identifier) {
                return evalReference(n, nargout);
            }
            return single(evalLiteral(n));
        }
        std::uint32_t const code = n->nonterminal_code();
        if (isChainCode(code)) {
            return single(evalChain(n));
        }
        if (isReferenceCode(code)) {
            return evalReference(n, nargout);
        }
        switch (code) {
        case kps::nt_expression:
            return eval(n->child(0), nargout);
        case kps::nt_parenthesized:
            return single(one(n->child(1)));
        case kps::nt_matrix:
        case kps::nt_cell_array:
            return single(evalMatrix(n, code == kps::nt_cell_array));
        case kps::nt_unary: {
            std::uint16_t const op = n->child(0)->token_code;
            UnaryOp const u = op == kps::tok_minus  ? UnaryOp::minus
                              : op == kps::tok_plus ? UnaryOp::plus
                                                    : UnaryOp::not_;
            ArrayPtr operand = one(n->child(1));
            return single(unary(u, operand.get()));
        }
        case kps::nt_function_handle: {
            std::string name;
            for (std::uint32_t i = 1; i < n->child_count(); ++i) {
                name += tokenName(n->child(i));
            }
            return single(adopt(vxCreateFunctionHandle(name.c_str())));
        }
        case kps::nt_anonymous_function:
            fail(korva::in::Unsupported("anonymous functions"));
        default:
            fail(korva::in::Unsupported(std::string("the form ") + kps_K_non_terminal_name(code)));
        }
    }

    static Values single(ArrayPtr v) {
        Values out;
        out.push_back(std::move(v));
        return out;
    }

    ArrayPtr evalLiteral(Node const* token) {
        switch (token->token_code) {
        case kps::tok_number:
            return doubleScalar(parseNumber(tokenName(token)));
        case kps::tok_imaginary:
            fail(korva::in::Unsupported("complex numbers"));
        case kps::tok_character_literal:
        case kps::tok_string_literal: {
            // Both literal kinds make character arrays; a doubled quote stands for one.
            C const* t = token->token_text();
            auto const n = static_cast<std::size_t>(token->v.text_length);
            std::basic_string<C> content;
            for (std::size_t i = 1; i + 1 < n; ++i) {
                content += t[i];
                if (t[i] == t[0]) {
                    ++i;
                }
            }
            return adopt(matrix::to_korva(matrix::create(content)));
        }
        case kps::tok_end: {
            if (ends_.empty()) {
                fail(korva::in::EndOutsideIndex());
            }
            EndContext const& e = ends_.back();
            return doubleScalar(static_cast<double>(endOf(e.value, e.position, e.count)));
        }
        default:
            fail(korva::in::Unsupported("\"" + snippet(token) + "\" here"));
        }
    }

    // A left-nested run of binary operators and ranges, evaluated without recursing down its
    // left side (1+1+...+1 nests as deep as it is long).
    ArrayPtr evalChain(Node const* n) {
        std::vector<Node const*> chain;
        Node const* left = n;
        while (left->is_nonterminal() && isChainCode(left->nonterminal_code())) {
            chain.push_back(left);
            left = left->child(0);
        }
        ArrayPtr acc = one(left);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Node const* op = *it;
            std::uint32_t const code = op->nonterminal_code();
            if (code == kps::nt_range) {
                ArrayPtr step;
                ArrayPtr limit = one(op->child(2));
                if (op->child_count() == 5) {
                    step = std::move(limit);
                    limit = one(op->child(4));
                }
                acc = range(acc.get(), step.get(), limit.get());
                continue;
            }
            if (code == kps::nt_oror || code == kps::nt_andand) {
                bool const orOp = code == kps::nt_oror;
                char const* const text = orOp ? "||" : "&&";
                bool value = truth(acc.get(), text);
                if (value != orOp) { // the left side does not decide
                    ArrayPtr right = one(op->child(2));
                    value = truth(right.get(), text);
                }
                acc = logicalScalar(value);
                continue;
            }
            ArrayPtr right = one(op->child(2));
            acc = binary(binaryOpOf(op->child(1)->token_code), acc.get(), right.get());
        }
        return acc;
    }

    ArrayPtr evalMatrix(Node const* n, bool cell) {
        std::vector<Values> rows;
        for (std::uint32_t r = 1; r + 1 < n->child_count(); ++r) {
            Node const* row = n->child(r);
            Values elements;
            for (std::uint32_t e = 0; e < row->child_count(); ++e) {
                Values v = eval(row->child(e), 1);
                for (ArrayPtr& x : v) {
                    elements.push_back(std::move(x));
                }
            }
            rows.push_back(std::move(elements));
        }
        return cell ? cellOf(rows) : concatenate(rows);
    }

    // ---- References: names, calls, indexing, fields, transposes

    static bool isParenIndex(Node const* step) {
        return step->nonterminal_code() == kps::nt_index &&
               step->child(1)->token_code == kps::tok_lparen;
    }

    // The steps applied to the base of a reference, base first; base receives the innermost
    // node (a name token for assignment targets).
    static std::vector<Node const*> stepsOf(Node const* n, Node const*& base) {
        std::vector<Node const*> steps;
        while (n->is_nonterminal() && isReferenceCode(n->nonterminal_code())) {
            steps.push_back(n);
            n = n->child(0);
        }
        base = n;
        return std::vector<Node const*>(steps.rbegin(), steps.rend());
    }

    ArrayPtr lookup(std::string const& name) { return inGetValueFromWorkspace(ws_, name.c_str()); }

    std::string fieldName(Node const* step) {
        if (step->nonterminal_code() == kps::nt_field_reference) {
            return tokenName(step->child(2));
        }
        ArrayPtr v = one(step->child(3));
        std::string name;
        if (!textOf(v.get(), name)) {
            fail(korva::in::BadArgument(".()", "a dynamic field name must be a character row"));
        }
        return name;
    }

    // The dispatcher, or null when none could be made (nothing is registered then).
    static Kdispatcher const* dispatcherIfAny() noexcept {
        try {
            return &Kdispatcher::getDispatcher();
        } catch (...) {
            return nullptr;
        }
    }

    Values evalReference(Node const* n, int nargout) {
        Node const* base = nullptr;
        std::vector<Node const*> const steps = stepsOf(n, base);
        std::size_t s = 0;
        Values current;
        if (base->is_token() && base->token_code == kps::tok_identifier) {
            std::string const name = tokenName(base);
            ArrayPtr var = lookup(name);
            if (var) {
                current.push_back(std::move(var));
            } else {
                // A function: the longest registered dotted name (pkg.fn) wins, then a
                // built-in of the evaluator.
                std::string function;
                std::size_t used = steps.size() + 1;
                bool const dispatch = !evaluatingData();
                if (dispatch && kdDoesKorvaFcnOfTypeExist(name.c_str(), kdAnyFunction)) {
                    function = name;
                    used = 0;
                }
                // Extended only while some registered name starts with it, so a long chain of
                // fields costs its length once, not once per field.
                Kdispatcher const* const dispatcher = dispatch ? dispatcherIfAny() : nullptr;
                std::string dotted = name;
                for (std::size_t k = 0; dispatcher != nullptr && k < steps.size() &&
                                        steps[k]->nonterminal_code() == kps::nt_field_reference;
                     ++k) {
                    dotted += '.';
                    dotted += tokenName(steps[k]->child(2));
                    if (!dispatcher->hasNameStartingWith(dotted)) {
                        break;
                    }
                    if (dispatcher->find(std::string_view(dotted)) != nullptr) {
                        function = dotted;
                        used = k + 1;
                    }
                }
                if (used > steps.size()) {
                    if (findBuiltin(name) == nullptr) {
                        failUndefined(name);
                    }
                    function = name;
                    used = 0;
                }
                s = used;
                Values args;
                if (s < steps.size() && isParenIndex(steps[s])) {
                    args = argumentsOf(steps[s]);
                    ++s;
                }
                current = call(function, s < steps.size() ? 1 : nargout, args);
            }
        } else {
            current = eval(base, 1);
        }
        for (; s < steps.size(); ++s) {
            Node const* step = steps[s];
            if (current.size() != 1) {
                fail(korva::in::ValueCount(snippet(step->child(0)), current.size(), 1));
            }
            ArrayPtr const value = std::move(current[0]);
            current.clear();
            bool const lastStep = s + 1 == steps.size();
            switch (step->nonterminal_code()) {
            case kps::nt_transpose:
                current.push_back(transpose(value.get()));
                break;
            case kps::nt_field_reference:
            case kps::nt_dynamic_field_reference:
                current = fieldOf(value.get(), fieldName(step));
                break;
            default:
                if (isParenIndex(step) && vxGetClassID(value.get()) == vxFunctionClass) {
                    std::string const function =
                        vxFunctionHandleName(vxGetFunctionHandle(value.get()));
                    current = call(function, lastStep ? nargout : 1, argumentsOf(step));
                } else if (isParenIndex(step)) {
                    current.push_back(indexParen(value.get(), subscriptsOf(step, value.get())));
                } else {
                    current = indexBrace(value.get(), subscriptsOf(step, value.get()));
                }
                break;
            }
        }
        return current;
    }

    // Arguments of a call: each argument's values in order (c{:} gives several); a lone ':'
    // is the text ":".
    Values argumentsOf(Node const* index) {
        Values args;
        for (std::uint32_t i = 2; i + 1 < index->child_count(); ++i) {
            Node const* arg = index->child(i);
            if (arg->is_token() && arg->token_code == kps::tok_colon) {
                args.push_back(charRow(":"));
                continue;
            }
            Values v = eval(arg, 1);
            for (ArrayPtr& x : v) {
                args.push_back(std::move(x));
            }
        }
        return args;
    }

    // Subscripts into value (null: no value yet, as in assignments that create it); `end`
    // inside them refers to value.
    Subscripts subscriptsOf(Node const* index, vxArray const* value) {
        Subscripts subs;
        std::size_t const count = index->child_count() - 3;
        for (std::size_t k = 0; k < count; ++k) {
            Node const* arg = index->child(static_cast<std::uint32_t>(k + 2));
            Subscript sub;
            if (arg->is_token() && arg->token_code == kps::tok_colon) {
                sub.colon = true;
            } else {
                EndScope scope(ends_, EndContext{value, k, count});
                sub.value = one(arg);
            }
            subs.push_back(std::move(sub));
        }
        return subs;
    }

    // A name that is neither a variable nor a function that may be called here.
    [[noreturn]] static void failUndefined(std::string const& name) {
        if (evaluatingData()) {
            fail(korva::in::NotInData(name, kDataBuiltins));
        }
        fail(korva::in::UndefinedName(name));
    }

    Values call(std::string const& function, int nargout, Values const& args) {
        std::vector<vxArray const*> inputs;
        inputs.reserve(args.size());
        for (ArrayPtr const& a : args) {
            inputs.push_back(a.get());
        }
        bool const data = evaluatingData();
        if (!data && kdDoesKorvaFcnOfTypeExist(function.c_str(), kdAnyFunction)) {
            std::vector<vxArray*> outputs(static_cast<std::size_t>(nargout), nullptr);
            pxsvDiagnosticImpl* d = kdDoKorvaFcnCall(
                nargout, outputs.data(), static_cast<int>(inputs.size()), inputs.data(),
                function.c_str(), nargout > 0 ? kdCallCheckOutputs : kdCallDefault);
            if (d != nullptr) {
                pxsvThrowIExceptionFromDiagnostic(d, nullptr);
            }
            Values results;
            for (vxArray* out : outputs) {
                results.push_back(ArrayPtr(out, false)); // the dispatcher gave them scope 0
            }
            return results;
        }
        Builtin const builtin = findBuiltin(function);
        if (builtin == nullptr || (data && !isDataBuiltin(function))) {
            failUndefined(function);
        }
        Values results;
        BuiltinCall c{function, nargout, args, results};
        builtin(c);
        return results;
    }

    // ---- Assignments

    void runAssignment(Node const* n) {
        Node const* target = n->child(0);
        Node const* value = n->child(2);
        if (target->is_nonterminal() && target->nonterminal_code() == kps::nt_target_list) {
            Node const* row = target->child(1);
            std::size_t const count = row->child_count();
            Values values = eval(value, static_cast<int>(count));
            if (values.size() < count) {
                fail(korva::in::ValueCount(snippet(value), values.size(), count));
            }
            for (std::size_t i = 0; i < count; ++i) {
                Node const* t = row->child(static_cast<std::uint32_t>(i));
                bool const placeholder = t->is_token() && (t->token_code == kps::tok_not ||
                                                           t->token_code == kps::tok_not_bang);
                if (!placeholder) {
                    assignTo(t, std::move(values[i]));
                }
            }
            return;
        }
        assignTo(target, one(value));
    }

    void assignTo(Node const* target, ArrayPtr rhs) {
        Node const* base = nullptr;
        std::vector<Node const*> const steps = stepsOf(target, base);
        std::string const name = tokenName(base);
        ArrayPtr value = assignPath(lookup(name), steps, std::move(rhs));
        inAssignInDesiredWS(value.get(), name.c_str(), ws_);
    }

    static bool isFresh(vxArray const* a) {
        return a == nullptr || (isDataClass(vxGetClassID(a)) && vxIsEmpty(a));
    }

    // One level of an assignment path: the container made private at that level and where
    // the value of the next level goes back into it.
    struct Level {
        enum class Kind { field, element, cell } kind;
        ArrayPtr container;
        std::string field;     // Kind::field
        std::size_t index = 0; // Kind::element (structure element), Kind::cell
    };

    // The new value of cur after assigning rhs through steps. Runs down the path making each
    // level's container private, then back up putting each changed value into its container
    // (no recursion: paths may be long).
    ArrayPtr assignPath(ArrayPtr cur, std::vector<Node const*> const& steps, ArrayPtr rhs) {
        std::vector<Level> levels;
        levels.reserve(steps.size());
        ArrayPtr value = std::move(rhs);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            Node const* step = steps[i];
            bool const last = i + 1 == steps.size();
            std::uint32_t const code = step->nonterminal_code();
            if (code == kps::nt_field_reference || code == kps::nt_dynamic_field_reference) {
                Level level{Level::Kind::field, ArrayPtr(), fieldName(step)};
                level.container = structForAssign(cur.get(), level.field);
                int const f = vxGetFieldNumber(level.container.get(), level.field.c_str());
                cur = !last && f >= 0 ? share(level.container->get_struct_field_by_number(
                                            0, static_cast<std::size_t>(f)))
                                      : ArrayPtr();
                levels.push_back(std::move(level));
                continue;
            }
            if (code != kps::nt_index) {
                fail(korva::in::Unsupported("this assignment target"));
            }
            Subscripts const subs = subscriptsOf(step, cur.get());
            vxArray const* c = isFresh(cur.get()) ? nullptr : cur.get();
            Dims grown;
            if (isParenIndex(step)) {
                if (last) {
                    value = assignParen(cur.get(), subs, value.get());
                    break;
                }
                std::uint32_t const next = steps[i + 1]->nonterminal_code();
                if (next != kps::nt_field_reference && next != kps::nt_dynamic_field_reference) {
                    fail(korva::in::Unsupported("indexing twice in one assignment target"));
                }
                if (c != nullptr && vxGetClassID(c) != vxStructClass) {
                    fail(korva::in::FieldOfNonStruct(fieldName(steps[i + 1]), vxGetClassName(c)));
                }
                // s(k).f = v: element k goes down the path as a 1x1 structure.
                Level level{Level::Kind::element, ArrayPtr(), std::string()};
                level.index = singleElement(c, subs, grown);
                level.container = grow(c, grown, vxStructClass);
                cur = makeLike(level.container.get(), Dims{1, 1});
                ElementCopier(cur.get(), level.container.get()).copy(0, level.index);
                levels.push_back(std::move(level));
                continue;
            }
            if (c != nullptr && vxGetClassID(c) != vxCellClass) {
                fail(korva::in::BraceOnNonCell(vxGetClassName(c)));
            }
            Level level{Level::Kind::cell, ArrayPtr(), std::string()};
            level.index = singleElement(c, subs, grown);
            level.container = grow(c, grown, vxCellClass);
            cur = last ? ArrayPtr() : share(vxGetCell(level.container.get(), level.index));
            levels.push_back(std::move(level));
        }
        cur.reset();
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
            vxArray* const w = it->container.get();
            switch (it->kind) {
            case Level::Kind::field:
                setField(w, 0, it->field, std::move(value));
                break;
            case Level::Kind::cell:
                setCell(w, it->index, std::move(value));
                break;
            case Level::Kind::element: {
                // The changed element goes back with any field it gained.
                int const fields = value->get_number_of_struct_fields();
                for (int f = 0; f < fields; ++f) {
                    char const* name = vxGetFieldNameByNumber(value.get(), f);
                    if (vxGetFieldNumber(w, name) < 0) {
                        (void)vxAddField(w, name);
                    }
                }
                ElementCopier(w, value.get()).copy(it->index, 0);
                break;
            }
            }
            value = std::move(it->container);
        }
        return value;
    }

    inWorkSpace_tag* ws_;
    C const* text_;
    std::size_t length_;
    std::vector<EndContext> ends_;
};

template <class C> struct ParserDeleter {
    void operator()(PARSER_T<C>* p) const noexcept { p->destroy(1); }
};

// The diagnostic of a refused text: the parser's identifier and message (line and column).
template <class C> pxsvDiagnosticImpl* parseFailure(PARSER_T<C> const& parser) {
    std::basic_string<C> message;
    char identifier[96] = {};
    parser.error_message(message, identifier, sizeof identifier);
    if (std::strcmp(identifier, "korva:services:OutOfMemory") == 0) {
        return pxsvCreateOutOfMemoryDiagnostic();
    }
    pxsvDiagnosticImpl* d = pxsvCreateDiagnosticFromIdAndMsg(identifier, message.c_str());
    return d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic();
}

template <class C>
pxsvDiagnosticImpl* evaluate(C const* text, inWorkSpace_tag* ws, int nlhs,
                             vxArray** plhs) noexcept {
    char const* const fn = "pxInEvalExpInDesiredWS_NoThrow";
    if (nlhs < 0 || (nlhs > 0 && plhs == nullptr)) {
        return pxsv::detail::diagnosticOf(
            korva::vx::InvalidArgument(fn, "the output places do not match the output count"));
    }
    std::size_t const places = plhs == nullptr ? 0 : nlhs > 0 ? static_cast<std::size_t>(nlhs) : 1;
    for (std::size_t i = 0; i < places; ++i) {
        plhs[i] = nullptr;
    }
    static C const empty[1] = {0};
    C const* const source = text != nullptr ? text : empty;
    try {
        std::unique_ptr<PARSER_T<C>, ParserDeleter<C>> parser(
            PARSER_T<C>::create(nullptr, nullptr));
        if (!parser) {
            return pxsvCreateOutOfMemoryDiagnostic();
        }
        std::size_t const length = std::char_traits<C>::length(source);
        parser->set_input(source, length, std::basic_string<C>(), 1);
        _K_parse_tree_T<C> const* root = parser->parse(3);
        if (root == nullptr) {
            return parseFailure(*parser);
        }
        inWorkSpace_tag* const target = ws != nullptr ? ws : inGetCurrentWorkspace();
        in::CurrentWorkspace current(target);
        Values out = Evaluator<C>(target, source, length).run(root, nlhs);
        // Each place gets a reference of its own; a record already handed out in an earlier
        // place goes out again as a new record sharing its data.
        for (std::size_t i = 0; i < places && i < out.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (out[i] && out[j].get() == out[i].get()) {
                    out[i] = privateCopy(out[i].get());
                    break;
                }
            }
        }
        for (std::size_t i = 0; i < places && i < out.size(); ++i) {
            plhs[i] = out[i].detach();
        }
        return nullptr;
    } catch (...) {
        return pxsv::detail::diagnosticOfCaught(fn);
    }
}

} // namespace

} // namespace in::eval

pxsvDiagnosticImpl* pxInEvalExpInDesiredWS_NoThrow(char const* text, inWorkSpace_tag* ws, int nlhs,
                                                   vxArray** plhs) noexcept {
    return in::eval::evaluate(text, ws, nlhs, plhs);
}

pxsvDiagnosticImpl* pxInEvalExpInDesiredWS_NoThrow(wchar_t const* text, inWorkSpace_tag* ws,
                                                   int nlhs, vxArray** plhs) noexcept {
    return in::eval::evaluate(text, ws, nlhs, plhs);
}
