// Uses an installed px_utility: builds a checksum, reads the build identity, frees host text.
#include <korva/host.hpp>
#include <px_utility/px_utility.hpp>

#include <cstdio>
#include <cstring>

int main() {
    std::printf("px_utility %s (%s)\n", px_utility_version, px_utility_build_date);

    pxChecksumRec rec;
    rec.addToChecksum("abc");
    pxChecksumValue value(rec.getValueAndReset());
    std::string text = value.toString();
    std::printf("md5(\"abc\") = %s\n", text.c_str());
    // Each word holds four digest bytes, lowest first: MD5 of "abc" starts 90 01 50 98, giving
    // 0x98500190.
    if (text != "[0x98500190, 0xB04FD23C, 0x7D3F96D6, 0x727FE128]") {
        std::fprintf(stderr, "unexpected checksum\n");
        return 1;
    }

    char* joined = nullptr;
    pxsvDiagnosticImpl* d = IncrementString(&joined, "consumer ");
    // The second append runs only if the first succeeded, so d keeps the first failure.
    if (d == nullptr) {
        d = IncrementString(&joined, "ok");
    }
    // Testing d first keeps strcmp from reading joined after a failed call.
    if (d != nullptr || std::strcmp(joined, "consumer ok") != 0) {
        std::fprintf(stderr, "IncrementString failed\n");
        return 1;
    }
    std::printf("%s\n", joined);
    utFree(joined);
    return 0;
}
