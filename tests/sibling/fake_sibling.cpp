// Started as "fake_sibling /a <record file>". FAKE_SIBLING_MODE chooses the answer: "1" or "2" (sent
// with the record's request id), "none", "stale" (an answer with id 0 only), "twice" (2, then 1) or
// "hang" (no answer, never ends). FAKE_SIBLING_LOG, when set, gets a line per call: the arguments
// and the permission bits of the record file and of its folder; <log>.rec gets a copy of the record.
#include "platform/ui/WindowChannel.h"

#include <cstdint>
#include <libgen.h>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int CallerWindowAt = 29;
constexpr int RequestIdAt = 49;

uint32_t Int32At(const std::vector<char>& bytes, int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + i]);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = std::getenv("FAKE_SIBLING_MODE");
    const std::string answer = mode ? mode : "none";
    if (const char* log = std::getenv("FAKE_SIBLING_LOG")) {
        std::ofstream out(log, std::ios::app);
        for (int i = 1; i < argc; ++i) out << argv[i] << ' ';
        struct stat file{}, folder{};
        if (argc == 3 && stat(argv[2], &file) == 0 && stat(dirname(std::string(argv[2]).data()), &folder) == 0)
            out << std::oct << (file.st_mode & 0777) << ' ' << (folder.st_mode & 0777) << std::dec;
        out << '\n';
    }
    if (argc != 3 || std::string(argv[1]) != "/a") return 2;
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<char> record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const char* log = std::getenv("FAKE_SIBLING_LOG")) {
        std::ofstream copy(std::string(log) + ".rec", std::ios::binary);
        copy.write(record.data(), std::streamsize(record.size()));
    }
    if (record.size() < RequestIdAt + 4) return 3;
    const WindowHandle window = Int32At(record, CallerWindowAt);
    const intptr_t id = int32_t(Int32At(record, RequestIdAt));
    auto send = [&](intptr_t wParam, intptr_t code) { SendWindowDatagram(window, WM_CALLRESULT, wParam, code); };
    if (answer == "1" || answer == "2") send(id, std::stoi(answer));
    else if (answer == "stale") send(0, 1);
    else if (answer == "twice") {
        send(id, 2);
        send(id, 1);
    } else if (answer == "hang") {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 0;
}
