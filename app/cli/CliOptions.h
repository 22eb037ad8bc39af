#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellucor {

// What pellucor-extract was asked to do.
struct CliOptions
{
    struct Source
    {
        enum Kind {
            Address,
            PageFile, // a page read from a file
            StandardInput, // addresses, one per line
        };
        QString text; // the address or the file's path
        Kind kind = Address;
    };

    bool withRecord = false;
    QString downloadFolder; // empty: no downloads
    QString outputTemplate; // the downloaded file's name; empty: the window's
    bool noOverwrite = false; // a video whose name is taken is not downloaded
    bool quiet = false; // no progress on stderr
    std::vector<Source> sources;
    // Set when the program is done already (--help, --version, a usage
    // error): the status it ends with.
    std::optional<int> exitStatus;
};

// Exit statuses: a fetch or a download failed; an address was refused; a page
// named no video of its own; a usage error.
inline constexpr int ExitFailed = 1;
inline constexpr int ExitRefused = 2;
inline constexpr int ExitNoVideo = 3;
inline constexpr int ExitUsage = 64;

// Reads the arguments (without the program's name); prints help, the version
// or what is wrong with them where that ends the program.
CliOptions parseCliOptions(const QStringList& args);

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

    // The next line that is not blank, without its line break. False at the
    // end of the input.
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
