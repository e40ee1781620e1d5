// The request framing of the phone set-up server, which sees every byte a
// client sends before the HTTP server does. The same bytes fed at once and
// in the pieces the first input byte chooses give the same verdict: the
// same refusal, or the same requests completed and the same request line.
// The limits are small, so the fuzzer reaches them.
#include "fuzz_support.h"

#include "platform/http_request_guard.h"

using namespace korvala;

namespace {

struct Verdict {
    std::optional<int> refusal;
    int completed = 0;
    QByteArray method, path;
    bool operator==(const Verdict&) const = default;
};

template <typename Pieces> Verdict run(const Pieces& pieces, const HttpRequestLimits& limits) {
    HttpRequestFramer framer(limits);
    Verdict verdict;
    for (const QByteArrayView piece : pieces) {
        verdict.refusal = framer.feed(piece);
        if (verdict.refusal)
            break; // the connection is refused and closed
    }
    verdict.completed = framer.completed();
    verdict.method = framer.method();
    verdict.path = framer.path();
    return verdict;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Split input = fuzz::split(data, size);
    HttpRequestLimits limits;
    limits.maxHead = 200;
    limits.maxBody = 300;
    for (const HttpRequestLimits& l : {limits, HttpRequestLimits{}}) {
        const Verdict whole = run(QList<QByteArrayView>{input.text}, l);
        const Verdict pieces = run(input.pieces, l);
        FUZZ_CHECK(whole == pieces);
        if (whole.refusal)
            FUZZ_CHECK(*whole.refusal == 400 || *whole.refusal == 413 || *whole.refusal == 431 ||
                       *whole.refusal == 501);
        FUZZ_CHECK(whole.method.size() <= l.maxHead && whole.path.size() <= l.maxHead);
    }
    return 0;
}
