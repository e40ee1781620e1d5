// The floor for a playlist parser that keeps its results: reads the whole file,
// finds the four attributes and the title of every #EXTINF line and the next
// address line, and keeps them as views into the file. No cleaning, no type
// rules, no UTF-8 checks. Prints the number of entries.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Entry {
    std::string_view groupTitle, tvgName, tvgId, tvgLogo, title, url;
};

std::string_view attribute(std::string_view line, std::string_view keyEqQuote) {
    const size_t at = line.find(keyEqQuote);
    if (at == std::string_view::npos)
        return {};
    const size_t open = at + keyEqQuote.size();
    const size_t close = line.find('"', open);
    return close == std::string_view::npos ? std::string_view() : line.substr(open, close - open);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_scan FILE\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::fseek(in, 0, SEEK_END);
    std::string text(size_t(std::ftell(in)), '\0');
    std::fseek(in, 0, SEEK_SET);
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
    std::vector<Entry> entries;
    std::string_view rest(text);
    Entry pending;
    bool waiting = false;
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.rfind("#EXTINF", 0) == 0) {
            pending = {attribute(line, "group-title=\""),
                       attribute(line, "tvg-name=\""),
                       attribute(line, "tvg-id=\""),
                       attribute(line, "tvg-logo=\""),
                       {},
                       {}};
            const size_t comma = line.rfind(',');
            pending.title = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
            waiting = true;
        } else if (waiting && !line.empty() && line[0] != '#') {
            pending.url = line;
            entries.push_back(pending);
            waiting = false;
        }
    }
    std::printf("%zu\n", entries.size());
    return 0;
}
