#include "shell/VersionCheck.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

class TestVersionCheck : public QObject
{
    Q_OBJECT
private slots:
    void version_data();
    void version();
    void newerVersionText();
};

void TestVersionCheck::version_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("outcome");
    QTest::newRow("empty") << QString() << int(VersionOutcome::Unavailable);
    QTest::newRow("current") << u"V1.0"_s << int(VersionOutcome::Current);
    QTest::newRow("trailing line break") << u"V1.0\r\n"_s << int(VersionOutcome::Different);
    QTest::newRow("lower-case v") << u"v1.0"_s << int(VersionOutcome::Different);
    QTest::newRow("a space") << u" "_s << int(VersionOutcome::Different);
    QTest::newRow("newer") << u"V1.1"_s << int(VersionOutcome::Different);
}

void TestVersionCheck::version()
{
    QFETCH(QString, answer);
    QFETCH(int, outcome);
    QCOMPARE(int(classifyVersionAnswer(answer)), outcome);
}

void TestVersionCheck::newerVersionText()
{
    QCOMPARE(newerVersionMessage(u"V1.1"_s), u"发现最新版本![V1.1]\r\n \r\n是否到官方网站下载"_s);
    // Shown as it came: a line break stays inside the brackets.
    QCOMPARE(newerVersionMessage(u"V1.0\r\n"_s), u"发现最新版本![V1.0\r\n]\r\n \r\n是否到官方网站下载"_s);
    // An error page is shown whole up to 1,000 characters, its lines and all;
    // a server that answers with a megabyte gets no more than that, not a
    // window frozen while the box lays the megabyte out.
    const QString errorPage = u"<html>\r\n<h1>502 Bad Gateway</h1>\r\n"_s + QString(900, u'x') + u"\r\n</html>"_s;
    QCOMPARE(newerVersionMessage(errorPage), u"发现最新版本!["_s + errorPage + u"]\r\n \r\n是否到官方网站下载"_s);
    const QString longest(1000, u'9');
    QCOMPARE(newerVersionMessage(longest), u"发现最新版本!["_s + longest + u"]\r\n \r\n是否到官方网站下载"_s);
    const QString huge = u"V"_s + QString(1 << 20, u'9');
    QCOMPARE(newerVersionMessage(huge), u"发现最新版本!["_s + huge.first(1000) + u"..]\r\n \r\n是否到官方网站下载"_s);
}

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
