// pxu: command-line tool over px_utility. Exit codes: 0 success, 1 reported failure, 2 bad usage.
#include "command.hpp"

#include <fl/except.hpp>
#include <pxsv/conversion.hpp>
#include <pxsv/diagnostic.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <istream>
#include <map>

namespace pxu_tool {
namespace {

struct Family {
    std::string description;
    Setup setup;
};

std::map<std::string, Family>& families() {
    static std::map<std::string, Family> registry;
    return registry;
}

} // namespace

Registrar::Registrar(char const* name, char const* description, Setup setup) {
    families()[name] = Family{description, setup};
}

void failOnDiagnostic(pxsvDiagnosticImpl* d) {
    if (d == nullptr) {
        return;
    }
    std::string text = pxsvDiagnosticToString(d);
    pxsvDiscardDiagnostic(d);
    // main() ends the text with its own line end.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    throw Failure(text);
}

void printJson(nlohmann::json const& j) {
    std::cout << j.dump() << '\n';
}

std::vector<std::string> readLines(std::istream& in) {
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string doubleText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // The fewest significant digits that read back exactly, then plain decimals unless the
    // exponent is very large or very small.
    char buffer[40];
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
        if (std::strtod(buffer, nullptr) == value) {
            break;
        }
    }
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
    int const exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    if (exponent < -5 || exponent >= 17) {
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, digits - 1 - exponent), value);
    return buffer;
}

std::wstring toWide(std::string const& utf8) {
    try {
        return ConvertStdStringToUString(utf8, false).str();
    } catch (std::invalid_argument const&) {
        throw UsageError("text is not valid UTF-8");
    }
}

std::string toUtf8(std::wstring const& utf16) {
    return ConvertUStringToStdString(utf16, true);
}

} // namespace pxu_tool

namespace {

// CLI11 answers a mistyped command word with "A subcommand is required". Walks the command words
// first and names the one that is not a subcommand of the level it stands at, or returns "".
std::string unknownCommandMessage(CLI::App& app, int argc, char** argv) {
    CLI::App* level = &app;
    std::string path = "pxu";
    for (int i = 1; i < argc && level->get_require_subcommand_min() > 0; ++i) {
        std::string const word = argv[i];
        if (word.empty() || word[0] == '-') {
            break;
        }
        CLI::App* next = nullptr;
        for (CLI::App* sub : level->get_subcommands({})) {
            if (sub->check_name(word)) {
                next = sub;
            }
        }
        if (next == nullptr) {
            return "unknown subcommand '" + word + "' for '" + path + "' (see " + path + " --help)";
        }
        level = next;
        path += " " + word;
    }
    return "";
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"pxu: Plexa utility library tool"};
    app.require_subcommand(1);
    for (auto& [name, family] : pxu_tool::families()) {
        CLI::App* sub = app.add_subcommand(name, family.description);
        family.setup(*sub);
    }
    if (std::string const unknown = unknownCommandMessage(app, argc, argv); !unknown.empty()) {
        std::cerr << "pxu: " << unknown << '\n';
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (CLI::CallForHelp const& e) {
        return app.exit(e);
    } catch (CLI::CallForAllHelp const& e) {
        return app.exit(e);
    } catch (CLI::Success const& e) {
        return app.exit(e);
    } catch (CLI::ParseError const& e) {
        app.exit(e);
        return 2;
    } catch (pxu_tool::UsageError const& e) {
        std::cerr << "pxu: " << e.what() << '\n';
        return 2;
    } catch (pxu_tool::Failure const& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (fl::except::IException const& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (std::exception const& e) {
        std::cerr << "pxu: " << e.what() << '\n';
        return 1;
    }
    // Data that never reached stdout (a full disk, a closed pipe) is a failure, not a success.
    if (!std::cout.flush()) {
        std::cerr << "pxu: cannot write the output\n";
        return 1;
    }
    return 0;
}
