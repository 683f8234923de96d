// What the server reads from clients and operators, checked without a network.
#include "DatabaseUrl.h"
#include "RequestLog.h"
#include "RequestParsing.h"
#include "ServerOptions.h"

#include <gtest/gtest.h>

namespace veilora::server {

namespace {

const QString challenge = QStringLiteral("O8EcdImqnWUB4lkBoGKr8nypbAxoZ4d5QCX9IMrz82U");

} // namespace

TEST(ServerParsing, FormBodiesDecodeLikeBrowsersEncode)
{
    const auto fields =
        parseFormBody("email=a%2Bb%40example.com&password=p+w%26%3D%C3%A9&empty=&bare&email=second&=x");
    EXPECT_EQ(fields.value(QStringLiteral("email")), QStringLiteral("a+b@example.com"));
    EXPECT_EQ(fields.value(QStringLiteral("password")), QStringLiteral("p w&=é"));
    EXPECT_TRUE(fields.contains(QStringLiteral("empty")));
    EXPECT_TRUE(fields.contains(QStringLiteral("bare")));
    EXPECT_TRUE(parseFormBody("").isEmpty());
}

TEST(ServerParsing, PkceValuesHaveTheirExactShapes)
{
    // Computed independently: base64url(SHA-256) of this verifier.
    EXPECT_EQ(challengeForVerifier(QStringLiteral("dBjftJeZ4CVP-mJ92K9qzWqSEiPpC1f0kTVZ0Jvr7mB0sAM")),
              challenge);
    EXPECT_TRUE(isValidChallenge(challenge));
    EXPECT_FALSE(isValidChallenge(challenge.left(42)));
    EXPECT_FALSE(isValidChallenge(challenge + u'A'));
    EXPECT_FALSE(isValidChallenge(challenge.left(42) + u'='));

    EXPECT_TRUE(isValidVerifier(QString(43, u'a')));
    EXPECT_TRUE(isValidVerifier(QString(124, u'a') + QStringLiteral("-._~")));
    EXPECT_FALSE(isValidVerifier(QString(42, u'a')));
    EXPECT_FALSE(isValidVerifier(QString(129, u'a')));
    EXPECT_FALSE(isValidVerifier(QString(42, u'a') + u'+'));

    EXPECT_TRUE(isValidState(QStringLiteral("a")));
    EXPECT_TRUE(isValidState(QString(128, u'_')));
    EXPECT_FALSE(isValidState(QString()));
    EXPECT_FALSE(isValidState(QString(129, u'a')));
    EXPECT_FALSE(isValidState(QStringLiteral("a.b")));

    EXPECT_TRUE(
        parseConnectQuery(QUrlQuery(QStringLiteral("app=veilora&challenge=%1&state=s").arg(challenge))));
    EXPECT_FALSE(
        parseConnectQuery(QUrlQuery(QStringLiteral("app=Veilora&challenge=%1&state=s").arg(challenge))));
}

TEST(ServerParsing, BearerHeaderNeedsTheSchemeAndATokenShape)
{
    const QByteArray token = challenge.toLatin1();
    EXPECT_EQ(parseBearer("Bearer " + token), challenge);
    EXPECT_EQ(parseBearer("bearer  " + token + " "), challenge);
    EXPECT_FALSE(parseBearer("Basic " + token));
    EXPECT_FALSE(parseBearer("Bearer"));
    EXPECT_FALSE(parseBearer("Bearer " + token.left(42)));
    EXPECT_FALSE(parseBearer("Bearer " + token.left(42) + "/"));
    EXPECT_FALSE(parseBearer("Bearer" + token));
}

TEST(ServerParsing, JsonBodiesNeedTheRightTypes)
{
    EXPECT_EQ(parseTokenRequest(R"({"code":"c","verifier":"v","deviceId":"d"})").problem, BodyProblem::None);
    EXPECT_EQ(parseTokenRequest(R"({"code":"c","verifier":"v","deviceId":""})").problem,
              BodyProblem::Malformed);
    EXPECT_EQ(parseTokenRequest(R"({"code":"c","verifier":null,"deviceId":"d"})").problem,
              BodyProblem::Malformed);

    const auto ok = parseSyncUpload(R"({"blob":"b","baseVersion":7,"deviceId":"d"})");
    EXPECT_EQ(ok.problem, BodyProblem::None);
    EXPECT_EQ(ok.upload.baseVersion, 7);
    EXPECT_EQ(parseSyncUpload(R"({"blob":"b","baseVersion":1e300,"deviceId":"d"})").problem,
              BodyProblem::Malformed);
    EXPECT_EQ(parseSyncUpload(R"({"blob":"b","baseVersion":true,"deviceId":"d"})").problem,
              BodyProblem::Malformed);
    // The limit counts UTF-8 bytes, not characters.
    const QByteArray umlauts = QString(32 * 1024 + 1, QChar(0xfc)).toUtf8();
    EXPECT_EQ(parseSyncUpload("{\"blob\":\"" + umlauts + "\",\"baseVersion\":0,\"deviceId\":\"d\"}").problem,
              BodyProblem::TooLarge);
    EXPECT_TRUE(isJsonObject("{}"));
    EXPECT_FALSE(isJsonObject("{} {}"));
}

TEST(ServerParsing, FeedNamesStayInTheFolder)
{
    EXPECT_EQ(feedFileName(QStringLiteral("/feed/appcast.xml")), QStringLiteral("appcast.xml"));
    EXPECT_EQ(feedFileName(QStringLiteral("/feed/a%20b.deb")), QStringLiteral("a b.deb"));
    for (const char *path : {"/feed/", "/feed/..", "/feed/%2e%2e", "/feed/a%2Fb", "/feed/a/b", "/feed/.x",
                             "/feed/a%5Cb", "/feed/a%00b", "/feedx/a", "/other/a", "/feed/x..y"})
        EXPECT_FALSE(feedFileName(QString::fromLatin1(path))) << path;
    EXPECT_EQ(feedContentType(QStringLiteral("A.XML")), QByteArray("application/xml"));
}

TEST(ServerParsing, DatabaseUrls)
{
    const auto sqlite = DatabaseUrl::parse(QStringLiteral("sqlite:/var/lib/veilora/db.sqlite"));
    ASSERT_TRUE(sqlite);
    EXPECT_EQ(sqlite->driver, DatabaseUrl::Driver::Sqlite);
    EXPECT_EQ(sqlite->path, QStringLiteral("/var/lib/veilora/db.sqlite"));

    const auto socket = DatabaseUrl::parse(QStringLiteral("postgresql://veilora@%2Ftmp%2Fpg:5433/veilora"));
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->host, QStringLiteral("/tmp/pg"));
    EXPECT_EQ(socket->port, 5433);
    EXPECT_EQ(socket->user, QStringLiteral("veilora"));
    EXPECT_EQ(socket->databaseName, QStringLiteral("veilora"));

    const auto full =
        DatabaseUrl::parse(QStringLiteral("postgresql://u:p%40ss@db.example:6000/sync?host=/run/pg"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->password, QStringLiteral("p@ss"));
    EXPECT_EQ(full->host, QStringLiteral("/run/pg"));

    for (const char *bad : {"sqlite:", "mysql://x/y", "postgresql://u@h:99999/d", "postgresql://u@h",
                            "postgresql://u@h/", "postgresql://u@h/d?sslmode=x"})
        EXPECT_FALSE(DatabaseUrl::parse(QString::fromLatin1(bad))) << bad;
}

TEST(ServerParsing, CommandLine)
{
    QString error;
    const auto serve =
        parseServerCommand({QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("[::1]:0"),
                            QStringLiteral("--database"), QStringLiteral("sqlite:/x"),
                            QStringLiteral("--code-lifetime"), QStringLiteral("1")},
                           &error);
    ASSERT_TRUE(serve) << qPrintable(error);
    EXPECT_EQ(serve->serve.host, QStringLiteral("::1"));
    EXPECT_EQ(serve->serve.codeLifetimeSeconds, 1);
    EXPECT_FALSE(serve->serve.usesTls());

    const QStringList base = {QStringLiteral("serve"), QStringLiteral("--database"),
                              QStringLiteral("sqlite:/x")};
    EXPECT_FALSE(parseServerCommand(base, &error)); // no --listen
    EXPECT_FALSE(
        parseServerCommand(base + QStringList{QStringLiteral("--listen"), QStringLiteral("::1:80")}, &error));
    EXPECT_FALSE(parseServerCommand(base + QStringList{QStringLiteral("--listen"), QStringLiteral("h:1"),
                                                       QStringLiteral("--tls-cert"), QStringLiteral("c")},
                                    &error));
    EXPECT_FALSE(parseServerCommand(
        {QStringLiteral("add-user"), QStringLiteral("--database"), QStringLiteral("x")}, &error));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("::1")));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("localhost")));
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("0.0.0.0")));
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("example.com")));
}

TEST(ServerParsing, LogLineDropsTheQueryAndControlCharacters)
{
    const QByteArray line =
        requestLogLine(QDateTime::fromSecsSinceEpoch(0), "GET", QStringLiteral("/app/connect?state=s3cret"),
                       200, QStringLiteral("::1"));
    EXPECT_EQ(line, QByteArray("1970-01-01T00:00:00.000Z GET /app/connect 200 ::1\n"));
    EXPECT_FALSE(
        requestLogLine({}, "GET", QStringLiteral("/a\nb"), 404, QStringLiteral("x")).contains("a\nb"));
}

} // namespace veilora::server
