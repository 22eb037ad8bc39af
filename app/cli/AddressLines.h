#pragma once

#include <QByteArray>
#include <QString>

namespace pellucor {

// No address is this long; a longer line is no address, however long it goes on.
inline constexpr qsizetype MaxAddressLineBytes = 64 * 1024;

// The addresses on an input (standard input), one per line, each read as soon
// as its line is complete. A line that cannot be an address, one longer than
// MaxAddressLineBytes or one holding a NUL byte, is said on stderr and skipped;
// it costs no more memory than the limit.
class AddressLines
{
public:
    explicit AddressLines(int fd = 0);

    // The next line that is neither blank nor a comment (its first character
    // other than a blank is "#"), without its line break. False at the end of
    // the input.
    bool next(QString& address);
    // How many lines were skipped so far.
    int skipped() const { return m_skipped; }

private:
    enum class Taken { Line, TooLong, Nothing };
    bool fill();
    Taken take(QByteArray& line);

    int m_fd;
    QByteArray m_buffer; // read, not yet taken
    qsizetype m_scanned = 0; // bytes of m_buffer known to hold no line break
    bool m_atEnd = false;
    qint64 m_lineNumber = 0;
    int m_skipped = 0;
};

} // namespace pellucor
