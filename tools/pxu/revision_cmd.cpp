// pxu revision and pxu release-version: revision tags in text templates, and Plexa release
// numbers (reading, text and double forms, comparisons).
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/plexa_version.hpp"
#include "px_utility/core_util/revision_tags.hpp"
#include "px_utility/model/number_text.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- pxu revision ------------------------------------------------------------------------

struct RevisionOptions {
    bool increment = false;
    bool json = false;
};

void runRevision(CLI::App const& app, RevisionOptions const& opts) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.size() != 1) {
        throw pxu_tool::UsageError("revision takes exactly one TEXT (see --help)");
    }
    pxsvString const text(pxu_tool::toWide(args.front()));
    pxsvString templateText;
    pxsvString rendered;
    PXCoreProperties::updateRevision(text, opts.increment, templateText, rendered);
    // A non-empty text always yields a non-empty template, unless the tags were refused.
    if (!text.empty() && templateText.empty()) {
        throw pxu_tool::Failure("pxu: revision tag not resolved: an opening \"%<AutoIncrement:\" "
                                "has no \">\" within 127 characters, or its number cannot be "
                                "advanced within the int range");
    }
    std::string const templateUtf8 = pxu_tool::toUtf8(templateText.str());
    std::string const renderedUtf8 = pxu_tool::toUtf8(rendered.str());
    if (opts.json) {
        pxu_tool::printJson({{"template", templateUtf8}, {"rendered", renderedUtf8}});
        return;
    }
    std::cout << "template: " << templateUtf8 << '\n' << "rendered: " << renderedUtf8 << '\n';
}

void setupRevision(CLI::App& app) {
    auto opts = std::make_shared<RevisionOptions>();
    pxu_tool::takeVerbatimArguments(app);
    app.add_flag("--increment", opts->increment, "Advance every tagged number by one");
    app.add_flag("--json", opts->json, "Print {\"template\":...,\"rendered\":...}");
    app.footer("Usage: pxu revision [--increment] [--json] TEXT, where TEXT holds tags "
               "\"%<AutoIncrement:N>\" (taken as typed).\n"
               "Prints the template (tags in their canonical spelling, numbers advanced with "
               "--increment) and the rendered text (each tag replaced by its number without "
               "blanks). Exit code 1 when a tag has no \">\" within 127 characters or its "
               "number would pass the int range.");
    CLI::App* const self = &app;
    app.callback([self, opts] { runRevision(*self, *opts); });
}

pxu_tool::Registrar revisionReg{"revision", "Resolve and advance revision tags in a text",
                                &setupRevision};

// ---- pxu release-version -----------------------------------------------------------------

nlohmann::json versionJson(pxu::PlexaVersion const& v) {
    return {{"major", v.getMajor()},
            {"minor", v.getMinor()},
            {"servicePack", v.getServicePack()},
            {"unknown", v.isUnknown()},
            {"text", pxu_tool::toUtf8(v.getString().str())},
            {"double", v.getDouble()}};
}

std::string versionLine(pxu::PlexaVersion const& v) {
    return pxu_tool::toUtf8(v.getString().str()) + " major=" + std::to_string(v.getMajor()) +
           " minor=" + std::to_string(v.getMinor()) +
           " servicePack=" + std::to_string(v.getServicePack()) +
           " double=" + pxu_model::doubleText(v.getDouble()) + (v.isUnknown() ? " unknown" : "");
}

double parseDoubleArgument(std::string const& text) {
    char const* const start = text.c_str();
    char* end = nullptr;
    double const value = std::strtod(start, &end);
    if (end == start || *end != '\0') {
        throw pxu_tool::UsageError("bad number '" + text + "' (expected a decimal such as 6.401)");
    }
    return value;
}

struct ParseOptions {
    bool fromDouble = false;
    bool json = false;
};

void runParse(CLI::App const& app, ParseOptions const& opts) {
    std::vector<std::string> const texts = pxu_tool::verbatimArguments(app);
    if (texts.empty()) {
        throw pxu_tool::UsageError("parse needs at least one TEXT (see --help)");
    }
    nlohmann::json results = nlohmann::json::array();
    for (std::string const& text : texts) {
        pxu::PlexaVersion const v =
            opts.fromDouble ? pxu::PlexaVersion::fromDouble(parseDoubleArgument(text))
                            : pxu::PlexaVersion::fromString(pxsvString(pxu_tool::toWide(text)));
        if (opts.json) {
            results.push_back(versionJson(v));
        } else {
            std::cout << versionLine(v) << '\n';
        }
    }
    if (opts.json) {
        pxu_tool::printJson(results);
    }
}

struct CompareOptions {
    bool json = false;
};

void runCompare(CLI::App const& app, CompareOptions const& opts) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.size() != 2) {
        throw pxu_tool::UsageError("compare takes exactly two version texts (see --help)");
    }
    pxu::PlexaVersion const a =
        pxu::PlexaVersion::fromString(pxsvString(pxu_tool::toWide(args[0])));
    pxu::PlexaVersion const b =
        pxu::PlexaVersion::fromString(pxsvString(pxu_tool::toWide(args[1])));
    std::pair<char const*, bool> const results[] = {{"==", a == b}, {"!=", a != b}, {"<", a < b},
                                                    {"<=", a <= b}, {">", a > b},   {">=", a >= b}};
    if (opts.json) {
        nlohmann::json j = {{"left", versionJson(a)}, {"right", versionJson(b)}};
        for (auto const& [op, value] : results) {
            j[op] = value;
        }
        pxu_tool::printJson(j);
        return;
    }
    std::cout << "left: " << versionLine(a) << '\n' << "right: " << versionLine(b) << '\n';
    for (auto const& [op, value] : results) {
        std::cout << op << ' ' << (value ? "true" : "false") << '\n';
    }
}

void setupReleaseVersion(CLI::App& app) {
    app.require_subcommand(1);

    auto parse = std::make_shared<ParseOptions>();
    CLI::App* parseCmd = app.add_subcommand("parse", "Read release numbers such as 6.4 or 6.4.1");
    pxu_tool::takeVerbatimArguments(*parseCmd);
    parseCmd->add_flag("--double", parse->fromDouble,
                       "Read each argument as the double form (6.401 is 6.4.1)");
    parseCmd->add_flag(
        "--json", parse->json,
        "Print [{\"major\":..,\"minor\":..,\"servicePack\":..,\"unknown\":..,\"text\":..,"
        "\"double\":..}, ...]");
    parseCmd->footer("Usage: pxu release-version parse [--double] [--json] TEXT ...\n"
                     "Prints one line per argument: the text form, the three numbers and the "
                     "double form. Unreadable text is the unknown version -1.0; \"x.20\" reads "
                     "as x.2 and \"2.9\" as 2.1.");
    parseCmd->callback([parseCmd, parse] { runParse(*parseCmd, *parse); });

    auto compare = std::make_shared<CompareOptions>();
    CLI::App* compareCmd = app.add_subcommand("compare", "Compare two release numbers");
    pxu_tool::takeVerbatimArguments(*compareCmd);
    compareCmd->add_flag("--json", compare->json,
                         "Print {\"left\":{...},\"right\":{...},\"==\":bool, ...}");
    compareCmd->footer("Usage: pxu release-version compare [--json] LEFT RIGHT\n"
                       "Prints both versions and the six comparisons. An unknown version on the "
                       "left compares false except !=; a version whose major is 0 or less "
                       "equals nothing, itself included.");
    compareCmd->callback([compareCmd, compare] { runCompare(*compareCmd, *compare); });

    auto currentJson = std::make_shared<bool>(false);
    CLI::App* currentCmd =
        app.add_subcommand("current", "The running build's release number and file format patch");
    currentCmd->add_flag("--json", *currentJson,
                         "Print {\"version\":{...},\"text\":...,\"fileFormatPatch\":n}");
    currentCmd->callback([currentJson] {
        pxu::PlexaVersion const v = pxu::PlexaVersion::getCurrent();
        std::string const text = pxu_tool::toUtf8(pxu::getCurrentPlexaVersionString());
        int const patch = pxu::getFileFormatPatchVersion();
        if (*currentJson) {
            pxu_tool::printJson(
                {{"version", versionJson(v)}, {"text", text}, {"fileFormatPatch", patch}});
            return;
        }
        std::cout << "version: " << versionLine(v) << '\n'
                  << "text: " << text << '\n'
                  << "file format patch: " << patch << '\n';
    });
}

pxu_tool::Registrar releaseVersionReg{
    "release-version", "Plexa release numbers: read, convert and compare", &setupReleaseVersion};

} // namespace
