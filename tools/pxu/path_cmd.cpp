// pxu path: block path texts: encoding, decoding, model levels, model and block names, escaping.
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/block_path_util.hpp"

#include "pxsv/ut_deleter.hpp"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using pxu::BlockPathUtil;
using HostText = std::unique_ptr<char, TUtDeleter>;

// Gives back the same three words that encode accepts for --sep, so the separator shown by decode
// can be passed on to it. Any value other than at and bar counts as "none".
char const* separatorName(BlockPathUtil::PathSeparator sep) {
    switch (sep) {
    case BlockPathUtil::AtSeparator:
        return "at";
    case BlockPathUtil::BarSeparator:
        return "bar";
    default:
        return "none";
    }
}

// Options every text command shares: the texts and --json. The texts are taken verbatim (a
// positional option would split "[a,b]" into two texts and refuse "-x/y"); one per line of
// stdin when none is given.
struct TextArgs {
    // Borrowed, and null until addTextArgs sets it. inputs dereferences it without a test, so a
    // TextArgs must come from that function.
    CLI::App const* cmd = nullptr;
    bool json = false;

    // To be called from a command's callback: before parsing there are no arguments to return, and
    // with none typed the call reads standard input.
    std::vector<std::string> inputs() const { return pxu_tool::verbatimArgumentsOrLines(*cmd); }
};

// The returned pointer has to be captured by value in the command's callback. The --json flag
// writes into this object during parsing, and the capture is what keeps it alive after the setup
// function returns.
std::shared_ptr<TextArgs> addTextArgs(CLI::App& cmd, char const* jsonHelp) {
    auto args = std::make_shared<TextArgs>();
    args->cmd = &cmd;
    pxu_tool::takeVerbatimArguments(cmd);
    cmd.add_flag("--json", args->json, jsonHelp);
    return args;
}

// The help footer of a text command: how the texts are given, then what the command does.
void textFooter(CLI::App& cmd, std::string const& what) {
    // The name comes from the command itself, so the usage line cannot drift from the name it was
    // added under.
    cmd.footer("Usage: pxu path " + cmd.get_name() +
               " [OPTIONS] [TEXT ...]. Each TEXT is taken as typed; without TEXT arguments the "
               "texts are read one per line from standard input.\n" +
               what);
}

// nlohmann::json of a host text that may be null.
nlohmann::json jsonText(char const* text) {
    // Keeps a part that is not set (null) apart from one that is set but empty (""). Handing the
    // null pointer to the JSON constructor as a string would be undefined.
    return text == nullptr ? nlohmann::json() : nlohmann::json(text);
}

std::string wideToUtf8(pxsvString const& s) {
    return pxu_tool::toUtf8(s.str());
}

// Does not use addTextArgs: its arguments are the parts of one path rather than a list of texts,
// so there is no reading of lines from standard input and the count is limited.
void setupEncode(CLI::App& family) {
    CLI::App* cmd = family.add_subcommand("encode", "Encode a path that crosses into other models");
    struct Args {
        std::string sep = "bar";
        bool narrow = false;
        bool json = false;
    };
    auto args = std::make_shared<Args>();
    pxu_tool::takeVerbatimArguments(*cmd);
    // The check limits the value to the three words, which lets the callback treat whatever is
    // neither "at" nor "bar" as "none". A new separator has to be added in both places.
    cmd->add_option("--sep", args->sep, "Separator between the parts")
        ->check(CLI::IsMember({"at", "bar", "none"}));
    cmd->add_flag("--narrow", args->narrow,
                  "Use the narrow-text form (parts not given are absent rather than empty)");
    cmd->add_flag("--json", args->json, "Print {\"encoded\":...}");
    cmd->footer("Usage: pxu path encode [OPTIONS] FIRST [SECOND [THIRD]]: the path in this "
                "model, the next model's name and the path inside it (left as it is), each "
                "taken as typed.\n"
                "'@', '|' and '~' inside FIRST and SECOND are escaped with '~'. Example: "
                "pxu path encode 'a|b' m x/y  gives  a~|b|m/x/y");
    // args is captured by value and shares ownership of the options, while cmd is a plain pointer
    // to a command that belongs to family.
    cmd->callback([cmd, args] {
        BlockPathUtil::PathSeparator const sep = args->sep == "at"    ? BlockPathUtil::AtSeparator
                                                 : args->sep == "bar" ? BlockPathUtil::BarSeparator
                                                                      : BlockPathUtil::NoSeparator;
        std::vector<std::string> const p = pxu_tool::verbatimArguments(*cmd);
        // The bound of three also protects the wide branch, whose loop writes p.size() entries
        // into an array of three.
        if (p.empty() || p.size() > 3) {
            throw pxu_tool::UsageError("encode takes FIRST [SECOND [THIRD]] (see --help)");
        }
        std::string encoded;
        if (args->narrow) {
            // The library returns its text through this pointer, and the caller has to free it.
            char* out = nullptr;
            // Parts that were not typed are passed as null. With two arguments the third pointer
            // is null here, while the wide form below passes an empty string for it.
            pxu_tool::failOnDiagnostic(
                BlockPathUtil::encodePath(p[0].c_str(), p.size() > 1 ? p[1].c_str() : nullptr,
                                          p.size() > 2 ? p[2].c_str() : nullptr, &out, sep));
            // The temporary HostText lives to the end of this statement, so the characters are
            // copied into encoded before the deleter frees them.
            encoded = HostText(out).get();
        } else {
            // All three parts start empty and the loop overwrites only those that were given, so
            // every part passed on is a valid string.
            pxsvString parts[3];
            for (std::size_t i = 0; i < p.size(); ++i) {
                parts[i] = pxsvString(pxu_tool::toWide(p[i]));
            }
            pxsvString out;
            pxu_tool::failOnDiagnostic(
                BlockPathUtil::encodePath(parts[0], parts[1], parts[2], out, sep));
            encoded = wideToUtf8(out);
        }
        if (args->json) {
            pxu_tool::printJson({{"encoded", encoded}});
        } else {
            std::cout << encoded << '\n';
        }
    });
}

// Prints per text as it goes, so the results of earlier texts are already out if a later one
// fails. Both text forms fill the same array of JSON values, and the printing below does not need
// to know which form was used.
void setupDecode(CLI::App& family) {
    CLI::App* cmd = family.add_subcommand("decode", "Split an encoded path at its first separator");
    auto args = addTextArgs(*cmd, "Print one {\"input\",\"first\",\"second\",\"third\","
                                  "\"separator\"} object per text (null: part not set)");
    auto whole = std::make_shared<bool>(false);
    auto narrow = std::make_shared<bool>(false);
    cmd->add_flag("--whole", *whole,
                  "Keep the whole remainder after the separator as the third part");
    cmd->add_flag("--narrow", *narrow, "Use the narrow-text form (empty parts come back null)");
    textFooter(*cmd, "Without --whole the remainder is split into the next model's name (second) "
                     "and the path inside it (third).");
    cmd->callback([args, whole, narrow] {
        bool firstOutput = true;
        for (std::string const& text : args->inputs()) {
            // Declared inside the loop so that one text's separator cannot carry over to the next.
            BlockPathUtil::PathSeparator sep = BlockPathUtil::NoSeparator;
            // Default JSON values are null, the same value that jsonText gives for a part that is
            // not set.
            nlohmann::json parts[3];
            if (*narrow) {
                // Null at the start, so a part the call does not set is seen as absent and not as
                // a stray pointer.
                char* raw[3] = {nullptr, nullptr, nullptr};
                pxu_tool::failOnDiagnostic(BlockPathUtil::decodePath(text.c_str(), *whole, &raw[0],
                                                                     &raw[1], &raw[2], &sep));
                // Each returned buffer gets an owner that lives for one round: the text is copied
                // into parts[i] first, then the buffer is freed at the end of the round.
                for (int i = 0; i < 3; ++i) {
                    HostText const owned(raw[i]);
                    parts[i] = jsonText(owned.get());
                }
            } else {
                pxsvString out[3];
                pxu_tool::failOnDiagnostic(BlockPathUtil::decodePath(
                    pxsvString(pxu_tool::toWide(text)), *whole, out[0], out[1], out[2], &sep));
                // A wide part is a string object and cannot be null, so an empty part arrives as
                // "" here, where the narrow form can give null.
                for (int i = 0; i < 3; ++i) {
                    parts[i] = wideToUtf8(out[i]);
                }
            }
            // One object per text, each printed on its own and not joined into an array. The
            // continue skips the blank-line handling, which belongs to the plain form.
            if (args->json) {
                pxu_tool::printJson({{"input", text},
                                     {"first", parts[0]},
                                     {"second", parts[1]},
                                     {"third", parts[2]},
                                     {"separator", separatorName(sep)}});
                continue;
            }
            // Puts a blank line between the blocks of two texts but not before the first: three
            // texts give two blank lines.
            if (!firstOutput) {
                std::cout << '\n';
            }
            firstOutput = false;
            char const* const names[3] = {"first", "second", "third"};
            for (int i = 0; i < 3; ++i) {
                // An absent part prints as "(null)" and an empty one as nothing after the colon. A
                // part whose text is literally "(null)" looks the same as an absent one here, and
                // only --json tells them apart.
                std::cout << names[i] << ": "
                          << (parts[i].is_null() ? std::string("(null)")
                                                 : parts[i].get<std::string>())
                          << '\n';
            }
            std::cout << "separator: " << separatorName(sep) << '\n';
        }
    });
}

// Joins the levels of an encoded path into one path. In the help's example the model name child,
// which follows the '|', drops out and the separator becomes a slash.
void setupNormal(CLI::App& family) {
    CLI::App* cmd = family.add_subcommand(
        "normal", "Turn an encoded path into one plain path (drop referenced model names)");
    auto args = addTextArgs(*cmd, "Print one {\"input\",\"normal\"} object per text");
    auto narrow = std::make_shared<bool>(false);
    cmd->add_flag("--narrow", *narrow,
                  "Use the narrow-text form (an empty part gives an empty name between slashes)");
    textFooter(*cmd, "Example: 'top/Ref|child/sub/blk' gives 'top/Ref/sub/blk'.");
    cmd->callback([args, narrow] {
        for (std::string const& text : args->inputs()) {
            std::string normal;
            if (*narrow) {
                // The result is the caller's to free, and the HostText temporary does so once the
                // text has been copied into normal.
                char* out = nullptr;
                pxu_tool::failOnDiagnostic(BlockPathUtil::encodedToNormalPath(text.c_str(), &out));
                normal = HostText(out).get();
            } else {
                pxsvString out;
                pxu_tool::failOnDiagnostic(
                    BlockPathUtil::encodedToNormalPath(pxsvString(pxu_tool::toWide(text)), out));
                normal = wideToUtf8(out);
            }
            if (args->json) {
                pxu_tool::printJson({{"input", text}, {"normal", normal}});
            } else {
                std::cout << normal << '\n';
            }
        }
    });
}

void setupLevels(CLI::App& family) {
    CLI::App* cmd = family.add_subcommand(
        "levels", "Split an encoded path into one full block path per model level");
    auto args = addTextArgs(*cmd, "Print one {\"input\",\"levels\":[...]} object per text");
    textFooter(*cmd, "A '|' starts the next level; an '@' stays inside the level. Each level is "
                     "printed as '[index] path'.");
    // No flag for the narrow form here: the library call takes wide text and fills a list of
    // levels.
    cmd->callback([args] {
        for (std::string const& text : args->inputs()) {
            pxu::FullBlkPathToTopMdl levels;
            BlockPathUtil::decodeBlockPath(pxu_tool::toWide(text), levels);
            // Built for both output forms, so the levels are converted to UTF-8 in one place. The
            // plain form takes the strings back out of the JSON array.
            nlohmann::json list = nlohmann::json::array();
            for (pxsvString const& level : levels.paths) {
                list.push_back(wideToUtf8(level));
            }
            if (args->json) {
                pxu_tool::printJson({{"input", text}, {"levels", list}});
                continue;
            }
            // The index counts from 0 in the order in which the library stored the levels.
            for (std::size_t i = 0; i < list.size(); ++i) {
                std::cout << '[' << i << "] " << list[i].get<std::string>() << '\n';
            }
        }
    });
}

// The counterpart of strip: for "top/sub/blk" this command prints "top" and strip prints
// "sub/blk".
void setupModel(CLI::App& family) {
    CLI::App* cmd = family.add_subcommand("model", "The model name of a plain block path");
    auto args = addTextArgs(*cmd, "Print one {\"input\",\"model\"} object per text");
    textFooter(*cmd, "The text before the first slash; a backslash makes the next character "
                     "ordinary.");
    cmd->callback([args] {
        for (std::string const& text : args->inputs()) {
            std::string const model = BlockPathUtil::getModelFromPath(text.c_str());
            if (args->json) {
                pxu_tool::printJson({{"input", text}, {"model", model}});
            } else {
                std::cout << model << '\n';
            }
        }
    });
}

void setupStrip(CLI::App& family) {
    CLI::App* cmd = family.add_subcommand("strip", "A plain block path without its model name");
    auto args = addTextArgs(*cmd, "Print one {\"input\",\"stripped\"} object per text");
    textFooter(*cmd, "The text after the first slash that no backslash makes ordinary; empty when "
                     "there is none.");
    // A path with no dividing slash still gives a line, an empty one, so the output lines stay
    // matched to the input texts.
    cmd->callback([args] {
        for (std::string const& text : args->inputs()) {
            std::string const stripped = BlockPathUtil::stripModelNameFromPath(text.c_str());
            if (args->json) {
                pxu_tool::printJson({{"input", text}, {"stripped", stripped}});
            } else {
                std::cout << stripped << '\n';
            }
        }
    });
}

// Reports two facts about one path, the last name and the count of separators. Both are taken from
// the same text form, because the forms count a leading slash differently and a mix of the two
// would not describe one reading of the path.
void setupBlock(CLI::App& family) {
    CLI::App* cmd = family.add_subcommand(
        "block", "The block name at the end of a plain path and the number of separators");
    auto args = addTextArgs(*cmd, "Print one {\"input\",\"block\",\"separators\"} object per text");
    auto narrow = std::make_shared<bool>(false);
    cmd->add_flag("--narrow", *narrow,
                  "Use the narrow-text form (a slash that starts the path counts too)");
    textFooter(*cmd,
               "'//' is a slash inside a name; a backslash makes the next character ordinary.");
    cmd->callback([args, narrow] {
        for (std::string const& text : args->inputs()) {
            std::string block;
            int separators = 0;
            if (*narrow) {
                // This call returns the buffer directly, without a diagnostic, so null is the only
                // sign of failure and is tested before the text is copied. The HostText frees it
                // when the block ends.
                HostText const name(BlockPathUtil::getBlockNameFromPath(text.c_str()));
                if (!name) {
                    throw pxu_tool::Failure("out of memory");
                }
                block = name.get();
                separators = BlockPathUtil::getNumPathSeparators(text.c_str());
            } else {
                // Converted once and kept in a variable because two calls need it.
                std::wstring const wide = pxu_tool::toWide(text);
                block = pxu_tool::toUtf8(BlockPathUtil::getBlockNameFromPath(wide));
                separators = BlockPathUtil::getNumPathSeparators(wide);
            }
            if (args->json) {
                pxu_tool::printJson(
                    {{"input", text}, {"block", block}, {"separators", separators}});
            } else {
                std::cout << "block: " << block << "\nseparators: " << separators << '\n';
            }
        }
    });
}

// For a path a\b the result is a\\b, and a"b becomes a\"b.
void setupEscape(CLI::App& family) {
    CLI::App* cmd =
        family.add_subcommand("escape", "The escaped narrow form of a path for host commands");
    auto args = addTextArgs(*cmd, "Print one {\"input\",\"escaped\"} object per text");
    auto quote = std::make_shared<bool>(false);
    cmd->add_flag("--quote", *quote, "Enclose the result in '\"' and '|\"'");
    textFooter(*cmd, "Backslashes are doubled and double quotes get a backslash before them.");
    cmd->callback([args, quote] {
        for (std::string const& text : args->inputs()) {
            std::string escaped;
            // The call takes wide text and writes a narrow string through its second parameter.
            // *quote is read here, in the callback, so it already holds what parsing stored.
            BlockPathUtil::GetBlockFullPathWithEscaping(pxu_tool::toWide(text), escaped, *quote);
            if (args->json) {
                pxu_tool::printJson({{"input", text}, {"escaped", escaped}});
            } else {
                std::cout << escaped << '\n';
            }
        }
    });
}

// Exactly one of the commands below has to be named. Each setup function adds its own command with
// its own shared options, so no state passes between them and a new command needs just one more
// call here.
void setup(CLI::App& family) {
    family.require_subcommand(1);
    setupEncode(family);
    setupDecode(family);
    setupNormal(family);
    setupLevels(family);
    setupModel(family);
    setupStrip(family);
    setupBlock(family);
    setupEscape(family);
}

// Constructed before the tool parses its arguments, this object passes on setup, which then adds
// the eight commands to the family.
pxu_tool::Registrar reg{"path", "Block path texts: encode, decode, model levels and names", &setup};

} // namespace
