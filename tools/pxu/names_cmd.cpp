// pxu names: Korva name checks, comma-separated name lists and C identifiers.
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/names.hpp"

#include <climits>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers questions about Korva names, comma-separated name lists and C identifiers given on the
// command line. Each of the four commands gets its own Options and handler through
// addVerbatimCommand in setup, and the handler reads the flags that parsing stored there. A
// handler first checks how many arguments it got and throws UsageError before anything is printed.
// It then asks the library, prints the answer as plain lines or as one JSON value, and only after
// that throws Failure for refused input, so a script can read the full answer next to exit code 1.
struct Options {
    bool json = false;
    bool wide = false;    // check: the UTF-16 form
    bool waive = false;   // list-field, count: no name check
    bool allowRt = false; // c-ident: the "rt" prefix is allowed
};

// Ends with exit code 1 when some of the texts were refused (the answers are printed already).
void failIfRefused(std::size_t refused, std::size_t total, char const* what) {
    // Returns quietly when nothing was refused. Two refused texts of three give "pxu: 2 of 3 texts
    // are not valid Korva names" when what is "valid Korva names".
    if (refused != 0) {
        throw pxu_tool::Failure("pxu: " + std::to_string(refused) + " of " + std::to_string(total) +
                                " texts are not " + what);
    }
}

// For the commands that take one text or more: usage is the start of the message shown when there
// is none. The commands with a fixed number of arguments compare the count themselves.
std::vector<std::string> texts(CLI::App const& app, char const* usage) {
    std::vector<std::string> args = pxu_tool::verbatimArguments(app);
    if (args.empty()) {
        throw pxu_tool::UsageError(std::string(usage) + " (see --help)");
    }
    return args;
}

// ---- check

void runCheck(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const args = texts(app, "check needs at least one NAME");
    nlohmann::json results = nlohmann::json::array();
    std::size_t refused = 0;
    // A refused text does not end the loop. Plain answers go out one line per argument in argument
    // order, while the JSON answers are gathered so that the output is a single array.
    for (std::string const& text : args) {
        std::string name;
        if (opts.wide) {
            // The library's wide result is turned back into UTF-8, so both branches leave the same
            // kind of string for the printing below.
            name = pxu_tool::toUtf8(pxGetValidKvName(pxu_tool::toWide(text)));
        } else {
            name = pxGetValidKvName(text);
        }
        // An empty result is the one sign of refusal: it drives this count, the JSON "valid"
        // member and the word "invalid", which therefore cannot disagree.
        refused += name.empty() ? 1 : 0;
        if (opts.json) {
            results.push_back({{"text", text}, {"valid", !name.empty()}, {"name", name}});
        } else {
            std::cout << (name.empty() ? "invalid" : "valid " + name) << '\n';
        }
    }
    // Must come before failIfRefused, which throws: the other way round a single refused name
    // would lose the whole array.
    if (opts.json) {
        pxu_tool::printJson(results);
    }
    failIfRefused(refused, args.size(), "valid Korva names");
}

// ---- list-field

char const* statusWord(GetKorvaListFieldStatus status) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when the enum grows. A value outside the three ends at the "?" below.
    switch (status) {
    case pxuListFieldNotFound:
        return "absent";
    case pxuListFieldInvalid:
        return "invalid";
    case pxuListFieldCopied:
        return "copied";
    }
    return "?";
}

// Unlike the count, a refused field is still printed with whatever text the library left in the
// buffer, and the exception that sets the exit code follows the output.
void runListField(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.size() != 2) {
        throw pxu_tool::UsageError("list-field takes a LIST and an INDEX (see --help)");
    }
    // The upper bound UINT_MAX is what makes the cast lossless. Index 0 is the first field: for
    // the list "a,b", index 1 asks for "b" and index 2 is past the end.
    auto const index =
        static_cast<unsigned int>(pxu_tool::parseWholeNumber(args[1], "INDEX", 0, UINT_MAX));
    // Room for the longest name plus its terminating NUL. Starting as an empty string keeps the
    // buffer printable even if the call writes nothing into it.
    char field[kPxuMaxKvNameLength + 1] = "";
    GetKorvaListFieldStatus const status =
        pxuGetKorvaListField(args[0].c_str(), index, field, opts.waive);
    if (opts.json) {
        pxu_tool::printJson({{"status", static_cast<int>(status)},
                             {"meaning", statusWord(status)},
                             {"field", std::string(field)}});
    } else {
        // The second space is printed only when there is field text, so an absent field gives "0
        // absent" with no trailing space and a copied one gives "2 copied NAME".
        std::cout << static_cast<int>(status) << ' ' << statusWord(status)
                  << (field[0] != '\0' ? " " : "") << field << '\n';
    }
    // Both remaining statuses fail, with different messages: an index past the end of the list, or
    // a field that is there but refused. The index is quoted as the user typed it.
    if (status != pxuListFieldCopied) {
        throw pxu_tool::Failure(status == pxuListFieldNotFound
                                    ? "pxu: the list has no field " + args[1]
                                    : "pxu: field " + args[1] +
                                          " is empty, too long or not a valid Korva name");
    }
}

// ---- count

void runCount(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.size() != 1) {
        throw pxu_tool::UsageError("count takes exactly one LIST (see --help)");
    }
    // Read only when the call reports success, so the starting 0 is never shown as the count of a
    // refused list.
    int count = 0;
    bool const ok = pxuGetNumKorvaNamesInList(args[0].c_str(), &count, opts.waive);
    if (opts.json) {
        nlohmann::json j = {{"ok", ok}};
        // A refused list gives {"ok":false} without a "count" member, so a reader has to look at
        // "ok" first.
        if (ok) {
            j["count"] = count;
        }
        pxu_tool::printJson(j);
    } else if (ok) {
        std::cout << count << '\n';
    }
    // In plain form a refused list puts nothing on standard output, and this exception carries the
    // only explanation. The JSON form has printed its object by now.
    if (!ok) {
        throw pxu_tool::Failure("pxu: the list holds an empty field, a field of 64 or more "
                                "characters or (unless --waive) an invalid name");
    }
}

// ---- c-ident

void runCIdent(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const args = texts(app, "c-ident needs at least one TEXT");
    nlohmann::json results = nlohmann::json::array();
    std::size_t refused = 0;
    for (std::string const& text : args) {
        // The text is tested as typed, without trimming or a cleaned-up copy in the answer, which
        // is why the JSON here has no "name" member as check has.
        bool const valid = pxIsValidANSICIdentifier(text.c_str(), opts.allowRt);
        refused += valid ? 0 : 1;
        if (opts.json) {
            results.push_back({{"text", text}, {"valid", valid}});
        } else {
            std::cout << (valid ? "valid" : "invalid") << '\n';
        }
    }
    if (opts.json) {
        pxu_tool::printJson(results);
    }
    failIfRefused(refused, args.size(), "C identifiers");
}

// Every call of addVerbatimCommand returns a command together with its Options. The flags below
// must be bound to the Options of the same pair, since a flag bound to another command's Options
// would be parsed and then have no effect on its handler.
void setup(CLI::App& app) {
    app.require_subcommand(1);

    // The handler's address goes in here, before the flags exist. That works because the handler
    // runs after parsing and reads the fields only then.
    auto const [checkCmd, check] = pxu_tool::addVerbatimCommand(
        app, "check", "Valid Korva names of texts, trimmed", &runCheck);
    checkCmd->add_flag("--wide", check->wide,
                       "Use the UTF-16 form (trims Unicode white space as well)");
    checkCmd->add_flag("--json", check->json,
                       "Print [{\"text\":..,\"valid\":bool,\"name\":..}, ...]");
    checkCmd->footer("Usage: pxu names check [--wide] [--json] NAME ...\n"
                     "Prints, per argument, \"valid NAME\" with the name trimmed of white space "
                     "at both ends, or \"invalid\": a Korva name is an ASCII letter, then "
                     "letters, digits or '_', at most 63 characters, and no keyword. Exit code 1 "
                     "when some argument is invalid.");

    // Of the four, only list-field and count offer --waive, as only their library calls take that
    // argument. A waived list still has to pass the rules on empty and overlong fields.
    auto const [fieldCmd, field] = pxu_tool::addVerbatimCommand(
        app, "list-field", "One field of a comma-separated list", &runListField);
    fieldCmd->add_flag("--waive", field->waive, "Do not require a valid Korva name");
    fieldCmd->add_flag("--json", field->json, "Print {\"status\":n,\"meaning\":..,\"field\":..}");
    fieldCmd->footer("Usage: pxu names list-field [--waive] [--json] LIST INDEX\n"
                     "Prints the status and field INDEX (from 0) of LIST, fields separated by "
                     "',' and trimmed: \"2 copied NAME\"; \"1 invalid [TEXT]\" for an empty "
                     "field, one of 64 or more characters or (without --waive) an invalid name; "
                     "\"0 absent\" when the list has fewer fields. Exit code 1 unless copied.");

    auto const [countCmd, count] = pxu_tool::addVerbatimCommand(
        app, "count", "Number of names in a comma-separated list", &runCount);
    countCmd->add_flag("--waive", count->waive, "Do not require valid Korva names");
    countCmd->add_flag("--json", count->json, "Print {\"ok\":bool,\"count\":n}");
    countCmd->footer("Usage: pxu names count [--waive] [--json] LIST\n"
                     "Prints the number of names: every field of a list with commas must be a "
                     "name (n commas: n + 1 fields); a text without commas is one name, or none "
                     "when blank. Exit code 1 when the list is refused.");

    auto const [identCmd, ident] =
        pxu_tool::addVerbatimCommand(app, "c-ident", "Whether texts are C identifiers", &runCIdent);
    identCmd->add_flag("--allow-rt", ident->allowRt, "Accept identifiers beginning with \"rt\"");
    identCmd->add_flag("--json", ident->json, "Print [{\"text\":..,\"valid\":bool}, ...]");
    identCmd->footer("Usage: pxu names c-ident [--allow-rt] [--json] TEXT ...\n"
                     "Prints \"valid\" or \"invalid\" per argument: an ASCII letter or '_', then "
                     "letters, digits or '_'; the prefix \"rt\" only with --allow-rt. Exit code 1 "
                     "when some argument is invalid.");
}

// The constructor of this namespace-scope object hands setup to the tool. As setup has internal
// linkage, no other source file can call it by name, and without this object the command would not
// exist.
pxu_tool::Registrar reg{"names", "Korva names, name lists and C identifiers", &setup};

} // namespace
