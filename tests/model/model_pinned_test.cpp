// Reference model: the checksums of the shipped example models and of generated models stay what
// they are, whatever reads them.
#include "px_utility/model/model_file.hpp"

#include "model_generator.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The checksum value and unique flag of a model text.
std::string checksumOf(std::string const& text) {
    pxu_model::ModelChecksum const m = pxu_model::checksumModel(text, "m.json", {});
    pxu_model::BuiltChecksum const& built = m.checksum;
    // Joins both results into one text, so that a single comparison pins the value and the flag: a
    // model that stops being unique fails even when its four words stay the same.
    return built.value->getValue().toString() + (built.value->isUnique() ? " unique" : "");
}

// A file that cannot be opened gives an empty string and no error, since inserting from its buffer
// only sets a fail bit on s; a caller has to check for empty. Binary mode hands over the bytes as
// they are on disk.
std::string fileText(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ModelPinned, ShippedModels) {
    struct Case {
        char const* file;
        char const* checksum;
    };
    std::vector<Case> const cases = {
        {"examples/models/controller_a.json",
         "[0x66A0C341, 0xAAFDF0E6, 0x8AF59BBE, 0xE104D792] unique"},
        {"examples/models/controller_b.json",
         "[0xEC18F7FC, 0xE9B3A3C5, 0xE7945763, 0x77579EB7] unique"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        std::string const text = fileText(std::string(PXU_SOURCE_DIR "/") + c.file);
        // Ends the test when the file could not be read, so that the failure points at the path
        // and not at a checksum.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(checksumOf(text), c.checksum);
    }
}

// The expected texts hold for the generator and the checksum together: changed output of
// writeModel for the same options fails here just as a changed checksumModel does.
TEST(ModelPinned, GeneratedModels) {
    struct Case {
        pxu::bench::GeneratorOptions options;
        char const* checksum;
    };
    std::vector<Case> const cases = {
        {{1, 0, 1}, "[0x7AB547D4, 0xB8325152, 0xBD4A5561, 0xB07E5D28]"},
        {{10, 0, 1}, "[0x976169E5, 0xCF98B2D9, 0x00454764, 0xC4AAC615] unique"},
        {{10, 0, 2}, "[0xF7A0FB45, 0x75D91D79, 0xBCEE18C7, 0xF7FEEB06]"},
        {{1000, 0, 1}, "[0xED275C7C, 0x36D5CA7B, 0x5DAC3069, 0x2ACB5121] unique"},
        {{1000, 5, 1}, "[0x04239E4B, 0x4D3E3BA3, 0x9AE27E1F, 0x3DC9B477] unique"},
        {{1000, 0, 7}, "[0x60506A0D, 0x07051CFB, 0xF5C72E4A, 0xE3E44C68] unique"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.options.items) + " items, " +
                     std::to_string(c.options.changes) + " changes, seed " +
                     std::to_string(c.options.seed));
        std::ostringstream text;
        pxu::bench::writeModel(text, c.options);
        EXPECT_EQ(checksumOf(text.str()), c.checksum);
    }
}

} // namespace
