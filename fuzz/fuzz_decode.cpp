// fuzz_decode: a response body decoded by the charset its Content-Type names,
// or else the one the page declares.
// The input's first line is the Content-Type value, the rest the body; the
// line is also tried as a charset name itself, as a server may send anything.

#include "net/TextDecoding.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

using namespace pellucor;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void checkDecoded(const QByteArray& body, const QByteArray& charset)
{
    const QString text = decodeBody(body, charset);
    if (body.isEmpty())
        require(text.isEmpty());
    // Without a charset it knows, in the answer or in the page, the body is
    // taken as UTF-8.
    const bool known = !charset.isEmpty() && QStringDecoder(charset.constData()).isValid();
    if (!known && !QStringConverter::encodingForData(body) && charsetDeclaredInPage(body).isEmpty())
        require(text == QString::fromUtf8(body));
    // The page's own declaration is looked for in its first 1,024 bytes only.
    require(charsetDeclaredInPage(body) == charsetDeclaredInPage(QByteArrayView(body).first(qMin(body.size(), 1024))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Copies, not raw data: charset names reach the decoder as C strings, and
    // only a QByteArray that owns its bytes ends them with a NUL.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? input : input.first(lineEnd);
    const QByteArray body = lineEnd < 0 ? QByteArray() : input.sliced(lineEnd + 1);

    const QByteArray charset = charsetFromContentType(contentType);
    // A parameter value: trimmed, and never reaching into the next parameter.
    require(!charset.contains(';'));
    require(charset.isEmpty() || (!isSpace(charset.front()) && !isSpace(charset.back())));
    require(charset.isEmpty() || contentType.toLower().contains("charset"));

    checkDecoded(body, charset);
    checkDecoded(body, contentType);
    return 0;
}
