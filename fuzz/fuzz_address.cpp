// fuzz_address: the page address rule on any text, the address as a browser
// reads it, and the link inside it. Input with a line break gives the prefix
// on its first line and the text after it; otherwise the text is checked
// against the program's own prefix.

#include "config/Settings.h"
#include "extract/PageAddress.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QString prefix
        = lineEnd < 0 ? Settings::builtIn().photoPagePrefix() : QString::fromUtf8(input.first(lineEnd));
    const QString text = QString::fromUtf8(lineEnd < 0 ? input : input.sliced(lineEnd + 1));

    const AddressVerdict verdict = checkPageAddressText(text, prefix);
    if (verdict) {
        // Accepted: an http address holding the prefix and more than the prefix.
        require(text.contains(u"http://"_s));
        require(text.contains(prefix));
        require(text.size() > prefix.size());
    } else {
        require(verdict.error() == u"请您输入快手网页版地址.."_s || verdict.error() == u"请在网之前加入http://"_s
                || verdict.error() == u"您输入的地址有误,请检查!"_s || verdict.error() == u"请输入正确的快手地址.."_s);
        require(!text.isEmpty() || verdict.error() == u"请您输入快手网页版地址.."_s);
    }

    // As a browser reads it: nothing at its ends up to the space, no tab or
    // line break inside, and reading it again changes nothing.
    const QString read = browserAddressText(text);
    require(read.isEmpty() || (read.front().unicode() > 0x20 && read.back().unicode() > 0x20));
    require(!read.contains(u'\t') && !read.contains(u'\n') && !read.contains(u'\r'));
    require(browserAddressText(read) == read);
    // The link in an accepted text holds the prefix: cut out of the text
    // around it, with no blank or full-width space, or the whole text as a
    // browser reads it.
    const QString link = pageAddressText(text, prefix);
    if (verdict && pageAddressText(prefix, prefix) == prefix) {
        require(link.contains(prefix));
        const bool cut = text.contains(link)
            && std::none_of(link.begin(), link.end(), [](QChar c) { return c.unicode() <= 0x20 || c == u'\u3000'; });
        require(cut || link == read);
        // A link cut from running text ends where link finders end it:
        // never on a sentence's punctuation or an unopened bracket, unless
        // the prefix itself ends so.
        if (cut && link != read && !link.endsWith(prefix)) {
            require(!QStringView(u".,;:!?'\"").contains(link.back()));
            require(link.back() != u')' || link.count(u')') <= link.count(u'('));
        }
    }
    // What 访问 launches is a web address with a host.
    const QUrl page = webPageUrl(text);
    require(page.isEmpty() || ((page.scheme() == u"http"_s || page.scheme() == u"https"_s) && !page.host().isEmpty()));
    return 0;
}
