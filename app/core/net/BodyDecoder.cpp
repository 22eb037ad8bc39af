/*
 * Inflates a compressed body through zlib as pieces arrive. Stream owns the z_stream and a 64 KiB
 * output buffer. For gzip, decode hands each piece to decodeAll at once; for deflate, it first
 * gathers two bytes to choose the zlib or bare window. After each gzip member, nextMemberBegins
 * checks for the magic and resets the stream. m_complete, m_ignoringRest and m_error carry over
 * from call to call.
 */
#include "net/BodyDecoder.h"

#include <algorithm>
#include <array>
#include <utility>

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// 15 + 16 makes zlib expect a gzip header and trailer, 15 the zlib wrapper, and a negative value
// bare deflate; each uses a 32 KiB window.
constexpr int GzipWindow = 15 + 16; // a gzip wrapper
constexpr int ZlibWindow = 15; // the zlib wrapper "deflate" means
constexpr int RawWindow = -15; // bare deflate, as some servers send it
constexpr std::size_t OutputBytes = 64 * 1024;

} // namespace

struct BodyDecoder::Stream
{
    z_stream z{};
    bool open = false;
    std::array<unsigned char, OutputBytes> output{};

    // Ends any earlier stream first, so `open` says whether inflateEnd is still owed.
    bool init(int window)
    {
        end();
        z = z_stream{};
        open = inflateInit2(&z, window) == Z_OK;
        return open;
    }
    void end()
    {
        if (open)
            inflateEnd(&z);
        open = false;
    }
    ~Stream() { end(); }
};

BodyDecoder::BodyDecoder(Coding coding)
    : m_stream(std::make_unique<Stream>())
    , m_gzip(coding == Coding::Gzip)
    , m_wrapperKnown(coding == Coding::Gzip)
{
    // Deflate leaves the stream unopened until its first two bytes have come.
    if (coding == Coding::Gzip && !m_stream->init(GzipWindow))
        m_error = u"the decompressor could not be set up"_s;
}

BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::decode(QByteArrayView input, const Take& take)
{
    // An error sticks: every later call fails at once.
    if (!m_error.isEmpty())
        return false;
    if (m_ignoringRest || input.isEmpty())
        return true;
    if (m_wrapperKnown)
        return decodeAll(input, take);
    m_firstBytes.append(input);
    if (m_firstBytes.size() < 2)
        return true;
    // RFC 1950: deflate with a 32 KiB window or less, and a header checksum.
    const auto cmf = static_cast<unsigned char>(m_firstBytes[0]);
    const auto flg = static_cast<unsigned char>(m_firstBytes[1]);
    // Example: 0x78 0x9c gives method 8 and window field 7, and 0x789c = 30876 = 31 × 996, so the
    // zlib window is used; bytes that fail any of these tests are taken as bare deflate.
    const bool zlib = (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
    m_wrapperKnown = true;
    if (!m_stream->init(zlib ? ZlibWindow : RawWindow)) {
        m_error = u"the decompressor could not be set up"_s;
        return false;
    }
    // Every buffered byte goes through, this input included, since it was appended above.
    const QByteArray first = std::exchange(m_firstBytes, {});
    return decodeAll(first, take);
}

bool BodyDecoder::decodeAll(QByteArrayView input, const Take& take)
{
    while (!input.isEmpty() && !m_ignoringRest) {
        if (m_complete) {
            if (!m_gzip) {
                m_ignoringRest = true;
                break;
            }
            // This returns false while the magic is still partial or did not match. With no error
            // set, that counts as success: the input was either spent or is being ignored.
            if (!nextMemberBegins(input))
                return m_error.isEmpty();
            // The member's first bytes were held back until they told.
            QByteArrayView magic(m_afterMember);
            const bool inflated = inflateSome(magic, take);
            m_afterMember.clear();
            if (!inflated)
                return false;
        }
        if (!inflateSome(input, take))
            return false;
        if (!m_complete)
            break; // all of the input went in, and the member goes on
    }
    return true;
}

bool BodyDecoder::nextMemberBegins(QByteArrayView& input)
{
    static constexpr char GzipMagic[] = {'\x1f', '\x8b'};
    // The magic may be split across pieces: with one byte kept from the last piece, only one more
    // is taken.
    const qsizetype wanted = std::min(qsizetype(sizeof GzipMagic) - m_afterMember.size(), input.size());
    m_afterMember.append(input.first(wanted));
    input = input.sliced(wanted);
    if (m_afterMember.size() < qsizetype(sizeof GzipMagic))
        return false;
    if (m_afterMember != QByteArrayView(GzipMagic, sizeof GzipMagic)) {
        m_ignoringRest = true;
        return false;
    }
    // inflateReset keeps the gzip window, so the next member's own header is parsed.
    if (inflateReset(&m_stream->z) != Z_OK) {
        m_error = u"the decompressor could not be set up"_s;
        return false;
    }
    m_complete = false;
    return true;
}

bool BodyDecoder::inflateSome(QByteArrayView& input, const Take& take)
{
    if (!m_error.isEmpty())
        return false;
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = uInt(input.size());
    // Loops while input remains, or while a full output buffer means more may be pending.
    do {
        z.next_out = m_stream->output.data();
        z.avail_out = uInt(m_stream->output.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = m_stream->output.size() - z.avail_out;
        // Z_BUF_ERROR: no progress is possible before more input comes.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            m_error = u"the compressed reply is broken: %1"_s.arg(QString::fromLatin1(z.msg ? z.msg : "error"));
            return false;
        }
        // A refusal from take returns false while error() stays empty.
        if (produced > 0
            && !take(QByteArrayView(reinterpret_cast<const char*>(m_stream->output.data()), qsizetype(produced))))
            return false;
        if (result == Z_STREAM_END) {
            m_complete = true;
            break;
        }
        if (result == Z_BUF_ERROR)
            break;
    } while (z.avail_in > 0 || z.avail_out == 0);
    // Stopping at the end leaves avail_in counting the bytes after it: ten bytes in, with a member
    // ending after seven, leave the last three as input.
    input = input.last(qsizetype(z.avail_in));
    return true;
}

} // namespace pellucor
