// kestra.ini: the connection section, the scrambled password and the DSN forms.

#include "core/ConnectionSettings.h"
#include "core/IniEdit.h"
#include "core/Scramble.h"
#include "support/TestContext.h"
#include "support/TestRunner.h"

#include <QTest>

using namespace kestra;
using namespace Qt::StringLiterals;
using kestra::test::gbk;

class ConnectionSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheNamedSection()
    {
        test::TestContext tc;
        const QString pwd = scramblePassword(u"书库2026"_s);
        tc.writeFile(u"kestra.ini"_s, gbk(u"[lib-data]\r\nlib_server=Branch\r\n"
                                          u"[MAIN]\r\nDSN=sqlite:DAT/main.db\r\nUID=wrong\r\n"
                                          u"[BRANCH]\r\nDsn=ORCL_分馆\r\nuid=holder\r\npwd="_s +
                                          pwd + u"\r\nDRIVER=x\r\nSERVER=y\r\nDATABASE=z\r\n"_s));
        const IniLoadResult r = loadIniSettings(InstallFolders(tc.root()));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.connection.serverSection, u"Branch"_s);
        QCOMPARE(r.connection.dsnText, u"ORCL_分馆"_s);
        QCOMPARE(r.connection.user, u"holder"_s);
        QCOMPARE(r.connection.password, u"书库2026"_s);
        QCOMPARE(r.connection.driver + r.connection.server + r.connection.database, u"xyz"_s);
        QCOMPARE(r.connection.dsn.kind, Dsn::Kind::Oracle);
    }

    // Missing file, empty file, binary garbage and a LIB_SERVER naming no
    // section all give empty connection values; the database open then fails.
    void absentValuesAreEmpty_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray garbage(2048, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<char>((i * 97 + 13) % 256);
        QTest::newRow("missing") << false << QByteArray();
        QTest::newRow("empty") << true << QByteArray();
        QTest::newRow("garbled") << true << garbage;
        QTest::newRow("no such section") << true << QByteArray("[LIB-DATA]\nLIB_SERVER=GONE\n[MAIN]\nDSN=x\nUID=u\n");
        QTest::newRow("no LIB-DATA") << true << QByteArray("[MAIN]\nDSN=x\n");
    }
    void absentValuesAreEmpty()
    {
        QFETCH(bool, write);
        QFETCH(QByteArray, bytes);
        test::TestContext tc;
        if (write)
            tc.writeFile(u"kestra.ini"_s, bytes);
        const IniLoadResult r = loadIniSettings(InstallFolders(tc.root()));
        QCOMPARE(r.status, 0);
        QVERIFY(r.connection.dsnText.isEmpty());
        QVERIFY(r.connection.user.isEmpty());
        QVERIFY(r.connection.password.isEmpty());
        QCOMPARE(r.connection.dsn.kind, Dsn::Kind::None);
    }

    void readFailuresStopStartUp()
    {
        test::TestContext tc;
        QDir(tc.root()).mkdir(u"kestra.ini"_s);
        IniLoadResult r = loadIniSettings(InstallFolders(tc.root()));
        QCOMPARE(r.status, -1);
        QVERIFY(!r.error.isEmpty());

        // Through the context the reason lands in the error record and the log.
        test::TestContext tc2;
        tc2.writeText(u"kestra.ini"_s, u"[LIB-DATA]\nLIB_SERVER=S\n[S]\nDSN=x\nPWD=plaintext\n"_s);
        QCOMPARE(tc2.context().loadIniSettings(), -1);
        QVERIFY(tc2.context().errors().text.contains(u"PWD"_s));
        QVERIFY(QString::fromUtf8(tc2.readFile(u"LOG/2026-03-14_Log.log"_s)).contains(u"PWD"_s));
        QVERIFY(tc2.prompter().shown().isEmpty());

        // With no log to write to, the record still tells why.
        QVERIFY(QDir(tc2.root() + u"/LOG"_s).removeRecursively());
        tc2.writeText(u"LOG"_s, u"not a folder"_s);
        QCOMPARE(tc2.context().loadIniSettings(), -1);
        QVERIFY(tc2.context().errors().text.contains(u"PWD"_s));
    }

    void scrambleRoundTrip_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("ascii") << u"kestra"_s;
        QTest::newRow("longer than the key") << u"0123456789abcdefghijklmnopqrstuvwxyz!@#$%^&*()"_s;
        QTest::newRow("chinese") << u"典藏密码"_s;
        QTest::newRow("mixed with blanks") << u" 书 a;b=c "_s;
        QTest::newRow("empty") << QString();
        // "~" and two hex digits a byte: 127 bytes are the most a 255-byte value holds.
        QTest::newRow("longest that fits") << QString(127, u'x');
    }
    void scrambleRoundTrip()
    {
        QFETCH(QString, clear);
        const QString scrambled = scramblePassword(clear);
        QVERIFY(clear.isEmpty() || !scrambled.contains(clear));
        for (const QChar c : scrambled)
            QVERIFY(c.unicode() < 0x80); // fits any code page
        QCOMPARE(unscramblePassword(scrambled).value_or(u"<none>"_s), clear);
        QCOMPARE(unscramblePassword(scrambled.toLower()).value_or(u"<none>"_s), clear);

        // Written the way `kestra-admin scramble` does, read back at start-up.
        test::TestContext tc;
        tc.writeFile(u"kestra.ini"_s, gbk(u"; 本机\n[LIB-DATA]\nLIB_SERVER=K\n[K]\nDSN=sqlite:x.db\nPWD=\n"_s));
        QString error;
        QVERIFY(writeProfileString(tc.root() + u"/kestra.ini"_s, u"K"_s, u"PWD"_s, scrambled, u"GBK"_s, &error));
        const IniLoadResult r = loadIniSettings(InstallFolders(tc.root()));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.connection.password, clear);
    }

    void notScrambledIsRefused_data()
    {
        QTest::addColumn<QString>("pwd");
        QTest::newRow("clear text") << u"secret"_s;
        QTest::newRow("no marker") << u"4B65"_s;
        QTest::newRow("odd hex digits") << u"~ABC"_s;
        QTest::newRow("not hex") << u"~ZZ"_s;
        // One byte that unscrambles to 0xFF, which is never valid UTF-8.
        const char mask =
            static_cast<char>(QByteArray::fromHex(scramblePassword(u"a"_s).mid(1).toLatin1()).at(0) ^ 'a');
        QTest::newRow("not utf-8 inside")
            << QString(u'~' + QString::fromLatin1(QByteArray(1, char(0xFF ^ mask)).toHex()));
    }
    void notScrambledIsRefused()
    {
        QFETCH(QString, pwd);
        QVERIFY(!unscramblePassword(pwd));
        test::TestContext tc;
        tc.writeText(u"kestra.ini"_s, u"[LIB-DATA]\nLIB_SERVER=K\n[K]\nPWD="_s + pwd + u'\n');
        QCOMPARE(loadIniSettings(InstallFolders(tc.root())).status, -1);
    }

    void dsnForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail"); // path, host:port/db user password, or TNS name
        const QString root = QDir::cleanPath(QDir::tempPath()) + u"/inst"_s;
        const int sqlite = int(Dsn::Kind::Sqlite), pg = int(Dsn::Kind::Postgres), ora = int(Dsn::Kind::Oracle);
        QTest::newRow("sqlite relative") << u"sqlite:DAT/kestra.db"_s << sqlite << root + u"/DAT/kestra.db"_s;
        QTest::newRow("sqlite backslashes") << u"SQLite:DAT\\sub\\k.db"_s << sqlite << root + u"/DAT/sub/k.db"_s;
        QTest::newRow("sqlite absolute") << u"sqlite:/var/lib/kestra/k.db"_s << sqlite << u"/var/lib/kestra/k.db"_s;
        QTest::newRow("postgres full") << u"postgresql://lib:p%40ss@db.example:5433/kestra?sslmode=disable"_s << pg
                                       << u"db.example:5433/kestra lib p@ss sslmode=disable"_s;
        QTest::newRow("postgres defaults") << u"postgres://db/kestra"_s << pg << u"db:5432/kestra   "_s;
        // Certificate files of an encrypted link, relative to the installation folder.
        QTest::newRow("postgres certificates")
            << u"postgresql://db/kestra?sslmode=verify-ca&sslrootcert=CFG/ca.crt&sslcert=/etc/k.crt"_s << pg
            << u"db:5432/kestra   sslmode=verify-ca&sslrootcert="_s + root + u"/CFG/ca.crt&sslcert=/etc/k.crt"_s;
        // A primary and its standby: libpq's list of servers.
        QTest::newRow("postgres servers")
            << u"postgresql://lib@a.example:5433,b.example,[::1]:5434/kestra?target_session_attrs=read-write"_s << pg
            << u"a.example,b.example,::1:5433/kestra lib  target_session_attrs=read-write"_s;
        QTest::newRow("postgres servers, one empty")
            << u"postgresql://a:5432,:5433/kestra"_s << int(Dsn::Kind::None) << QString();
        QTest::newRow("postgres servers, bad port")
            << u"postgresql://a:5432,b:5x/kestra"_s << int(Dsn::Kind::None) << QString();
        QTest::newRow("tns name") << u"ORCL"_s << ora << u"ORCL"_s;
        QTest::newRow("anything else") << u"  host:1521/svc  "_s << ora << u"host:1521/svc"_s;
        QTest::newRow("empty") << u"   "_s << int(Dsn::Kind::None) << QString();
        // A mistyped server address must not quietly become localhost.
        QTest::newRow("bad port") << u"postgresql://db.example:54x2/kestra"_s << int(Dsn::Kind::None) << QString();
        QTest::newRow("unescaped @") << u"postgresql://lib:p@ss@db.example/kestra"_s << int(Dsn::Kind::None)
                                     << QString();
    }
    void dsnForms()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        const QString root = QDir::cleanPath(QDir::tempPath()) + u"/inst"_s;
        const Dsn dsn = Dsn::parse(text, root);
        QCOMPARE(int(dsn.kind), kind);
        switch (dsn.kind) {
        case Dsn::Kind::Sqlite:
            QCOMPARE(dsn.path, detail);
            break;
        case Dsn::Kind::Postgres:
            QCOMPARE(u"%1:%2/%3 %4 %5 %6"_s.arg(dsn.host).arg(dsn.port).arg(dsn.database, dsn.user, dsn.password,
                                                                            dsn.options),
                     detail);
            if (dsn.host.contains(u',')) {
                QCOMPARE(dsn.ports, u"5433,5432,5434"_s);
                QCOMPARE(dsn.describe(), u"PostgreSQL a.example:5433,b.example:5432,::1:5434/kestra"_s);
            }
            break;
        case Dsn::Kind::Oracle:
            QCOMPARE(dsn.tnsName, detail);
            break;
        case Dsn::Kind::None:
            QVERIFY(!dsn.describe().contains(u"ss@"_s)); // the reason, never the password
            break;
        }
    }
};

KESTRA_TEST(ConnectionSettingsTest)
#include "ConnectionSettingsTest.moc"
