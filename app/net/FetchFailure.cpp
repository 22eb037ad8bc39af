#include "net/FetchFailure.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QString fetchFailureText(FetchFailure failure)
{
    switch (failure) {
    case FetchFailure::None:
        return {};
    case FetchFailure::InvalidAddress:
        return u"地址无效"_s;
    case FetchFailure::NoConnection:
        return u"无法连接服务器"_s;
    case FetchFailure::NoResponse:
        return u"服务器无响应"_s;
    case FetchFailure::TooLarge:
        return u"页面过大"_s;
    case FetchFailure::Incomplete:
        return u"页面不完整"_s;
    case FetchFailure::BadRedirect:
        return u"页面跳转无效"_s;
    case FetchFailure::BadResponse:
        return u"服务器应答无效"_s;
    }
    return {};
}

} // namespace pellucor
