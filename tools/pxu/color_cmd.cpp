// pxu color: the standard colours by name and index, colour text both ways, the colour cache.
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/standard_colors.hpp"
#include "px_utility/model/number_text.hpp"

#include "vx/vx_array.hpp"

#include <climits>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

char const kNames[] = "black, white, red, green, blue, yellow, magenta, cyan, gray, orange, "
                      "lightBlue, darkGreen, automatic, brown, purple, darkBlue, smahtGuide, "
                      "paleyellow, darkSalmon, blueViolet, lightSeaGreen, darkYellow, darkMagenta";
char const kCodes[] = "0 to 22, or one of the codes 30, 33, 69, 137, 205, 273, 341, 409";

// kNames over indented lines of at most about 80 bytes, so that a message that lists them is
// never cut (main() shortens lines longer than kMessageLineBytes).
std::string namesOverLines() {
    std::string out = "  ";
    std::size_t lineStart = 0;
    std::string_view rest = kNames;
    for (bool first = true; !rest.empty(); first = false) {
        std::size_t const comma = rest.find(", ");
        std::string_view const name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
        if (!first && out.size() - lineStart + name.size() + 2 > 80) {
            out += ",\n  ";
            lineStart = out.size() - 2;
        } else if (!first) {
            out += ", ";
        }
        out.append(name);
    }
    return out;
}

std::string rgbText(Color_tag const* c) {
    return "(" + pxu_model::doubleText(c->red) + ", " + pxu_model::doubleText(c->green) + ", " +
           pxu_model::doubleText(c->blue) + ")";
}

nlohmann::json rgbJson(Color_tag const* c) {
    return {{"red", c->red}, {"green", c->green}, {"blue", c->blue}};
}

// One standard colour: "<name>: index N, rgb (r, g, b)".
void printStandard(int index, std::string const& asked, bool json) {
    Color_tag const* const c = pxuGetStandardColorPtr(index);
    char const* const name = pxuStandardColorName(index);
    if (json) {
        nlohmann::json j = rgbJson(c);
        j["input"] = asked;
        j["name"] = name;
        j["index"] = index;
        pxu_tool::printJson(j);
        return;
    }
    std::cout << asked << ": " << name << ", index " << index << ", rgb " << rgbText(c) << '\n';
}

struct Flags {
    bool json = false;
    bool byBytes = false;
    bool blackIfUnknown = false;
};

void runName(CLI::App const& cmd, Flags const& flags) {
    for (std::string const& name : pxu_tool::verbatimArgumentsOrLines(cmd)) {
        int const index = pxuStandardColorIndexOfName(name.c_str());
        if (index < 0) {
            throw pxu_tool::Failure("pxu: unknown colour name '" + pxu_tool::excerpt(name) +
                                    "'; the standard names are:\n" + namesOverLines());
        }
        printStandard(index, name, flags.json);
    }
}

void setupName(CLI::App& family) {
    auto const [cmd, flags] =
        pxu_tool::addVerbatimCommand(family, "name", "Look up standard colours by name", &runName);
    cmd->add_flag("--json", flags->json,
                  "Print one {\"input\",\"name\",\"index\",\"red\",\"green\",\"blue\"} per name");
    cmd->footer(std::string("Usage: pxu color name [--json] [NAME ...]; without NAME arguments "
                            "one name per line of standard input. Any letter case; the whole "
                            "text is the name. Exit code 1 at the first unknown name.\nNames: ") +
                kNames);
}

void runIndex(CLI::App const& cmd, Flags const& flags) {
    for (std::string const& text : pxu_tool::verbatimArgumentsOrLines(cmd)) {
        int const code =
            static_cast<int>(pxu_tool::parseWholeNumber(text, "colour index", INT_MIN, INT_MAX));
        int const index = pxuStandardColorIndexOfCode(code);
        if (index < 0) {
            throw pxu_tool::Failure("pxu: unknown colour index " + std::to_string(code) +
                                    " (standard indices are " + kCodes + ")");
        }
        printStandard(index, text, flags.json);
    }
}

void setupIndex(CLI::App& family) {
    auto const [cmd, flags] = pxu_tool::addVerbatimCommand(
        family, "index", "Look up standard colours by index or code", &runIndex);
    cmd->add_flag("--json", flags->json,
                  "Print one {\"input\",\"name\",\"index\",\"red\",\"green\",\"blue\"} per index");
    cmd->footer(std::string("Usage: pxu color index [--json] [N ...]; without N arguments one "
                            "per line of standard input. N is ") +
                kCodes + ". Exit code 1 at the first other whole number.");
}

void runText(CLI::App const& cmd, Flags const& flags) {
    for (std::string const& text : pxu_tool::verbatimArgumentsOrLines(cmd)) {
        PXColor* color = pxuStringToColor(text.c_str(), flags.blackIfUnknown);
        if (color == nullptr) {
            throw pxu_tool::Failure("pxu: not a colour: '" + pxu_tool::excerpt(text) +
                                    "' (give a standard name or [red, green, blue] with "
                                    "numbers such as 0.5)");
        }
        Color_tag const* const c = color->getColorPtr();
        std::string const written = pxuColorToString(c, flags.byBytes);
        int const index = pxuGetColorIndex(c, flags.byBytes);
        if (flags.json) {
            nlohmann::json j = rgbJson(c);
            j["input"] = text;
            j["text"] = written;
            j["index"] = index;
            pxu_tool::printJson(j);
        } else {
            std::cout << "rgb " << rgbText(c) << " text " << written << " index " << index << '\n';
        }
        pxuReleaseColor(color);
    }
}

void setupText(CLI::App& family) {
    auto const [cmd, flags] = pxu_tool::addVerbatimCommand(
        family, "text", "Read colour texts: names or [r, g, b]", &runText);
    cmd->add_flag("--by-bytes", flags->byBytes,
                  "Match standard colours by their byte forms (0..255) when writing the text");
    cmd->add_flag("--black-if-unknown", flags->blackIfUnknown,
                  "Read a text that is no colour as black instead of failing");
    cmd->add_flag("--json", flags->json,
                  "Print one {\"input\",\"red\",\"green\",\"blue\",\"text\",\"index\"} per text");
    cmd->footer("Usage: pxu color text [OPTIONS] [TEXT ...]; without TEXT arguments one per line "
                "of standard input, each taken as typed.\n"
                "A text is a standard name (any letter case, not trimmed) or '[r, g, b]': three "
                "numbers such as 0.5 or .5 between brackets, separated by any characters but "
                "digits and points (a fourth number is ignored); each is limited to 0..1. Prints "
                "the colour, its text form (a name, or [%f, %f, %f]) and its standard index (-1 "
                "for none). Exit code 1 at the first text that is no colour.");
}

void runStats(CLI::App const& cmd, Flags const& flags) {
    std::vector<PXColor*> held;
    auto releaseAll = [&held] {
        for (PXColor*& c : held) {
            pxuReleaseColor(c);
        }
        pxuClearColorMap();
        PXColorCache::destroyInstance();
    };
    for (std::string const& text : pxu_tool::verbatimArguments(cmd)) {
        PXColor* color = pxuStringToColor(text.c_str(), false);
        if (color == nullptr) {
            releaseAll();
            throw pxu_tool::Failure("pxu: not a colour: '" + pxu_tool::excerpt(text) +
                                    "' (give a standard name or [red, green, blue])");
        }
        held.push_back(color);
    }
    PXColorCache* const cache = PXColorCache::getInstance();
    if (flags.json) {
        vxArray* const stats = cache->getStats();
        std::size_t const rows = vxGetM(stats);
        double const* const d = vxGetPr(stats);
        nlohmann::json entries = nlohmann::json::array();
        for (std::size_t r = 0; r < rows; ++r) {
            entries.push_back({{"red", d[r]},
                               {"green", d[rows + r]},
                               {"blue", d[2 * rows + r]},
                               {"references", static_cast<std::uint64_t>(d[3 * rows + r])}});
        }
        vxDestroyArray(stats);
        pxu_tool::printJson({{"colors", cache->getNumColors()}, {"entries", entries}});
    } else {
        std::cout.flush();
        cache->printStats();
    }
    releaseAll();
}

void setupStats(CLI::App& family) {
    auto const [cmd, flags] = pxu_tool::addVerbatimCommand(
        family, "stats", "Acquire colour texts and show the cache", &runStats);
    cmd->add_flag("--json", flags->json,
                  "Print {\"colors\":n,\"entries\":[{\"red\",\"green\",\"blue\",\"references\"}]}");
    cmd->footer("Usage: pxu color stats [--json] [TEXT ...]: acquires the colour of each TEXT "
                "(as pxu color text reads it; none: nothing), then prints the colour cache: its "
                "address and entry count, and each colour with its references, in order of red, "
                "green, blue. A standard name builds the standard colour map, whose 22 distinct "
                "colours then count one reference each (white two). Exit code 1 at the first "
                "text that is no colour.");
}

void setupColor(CLI::App& app) {
    app.require_subcommand(1);
    setupName(app);
    setupIndex(app);
    setupText(app);
    setupStats(app);
}

pxu_tool::Registrar colorReg{"color", "Standard colours, colour text and the colour cache",
                             &setupColor};

} // namespace
