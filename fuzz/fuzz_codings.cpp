// fuzz_codings: what a server says about a body, read as the transfer reads
// it: a number, a Content-Range, a header list, and the body inflated as gzip
// and as deflate, in pieces whose sizes the input picks.
// The first byte chooses the piece size, the rest is everything at once.

#include "net/BodyDecoder.h"
#include "net/HeaderValues.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace pellucor;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

void checkHeaders(QByteArrayView text)
{
    if (const std::optional<qint64> number = parseHttpNumber(text))
        require(*number >= 0 && *number <= std::numeric_limits<qint64>::max());
    const ContentRange range = parseContentRange(text);
    if (range.isValid())
        require(range.first >= 0 && range.last >= range.first && (range.total < 0 || range.last < range.total));
    for (const QByteArray& item : headerItems(text))
        require(!item.isEmpty() && !item.contains(',') && item == item.toLower());
}

void checkDecoder(BodyDecoder::Coding coding, QByteArrayView body, qsizetype piece)
{
    BodyDecoder decoder(coding);
    qint64 out = 0;
    bool ok = true;
    for (qsizetype at = 0; ok && at < body.size(); at += piece) {
        ok = decoder.decode(body.sliced(at, std::min(piece, body.size() - at)), [&out](QByteArrayView bytes) {
            require(!bytes.isEmpty());
            out += bytes.size();
            return out < 1024 * 1024; // a bomb stops here, as the size cap stops it
        });
    }
    if (!ok && out < 1024 * 1024)
        require(!decoder.error().isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = qsizetype(data[0] % 64) + 1;
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    checkHeaders(rest);
    checkDecoder(BodyDecoder::Coding::Gzip, rest, piece);
    checkDecoder(BodyDecoder::Coding::Deflate, rest, piece);
    return 0;
}
