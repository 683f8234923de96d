#include "ServerOptions.h"

#include <QHostAddress>

namespace veilora::server {

namespace {

std::optional<ServerCommand> fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

bool splitListen(const QString &text, QString *host, quint16 *port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    QString hostPart = text.left(colon);
    if (hostPart.startsWith(u'[') && hostPart.endsWith(u']'))
        hostPart = hostPart.mid(1, hostPart.size() - 2);
    else if (hostPart.contains(u':'))
        return false; // an IPv6 address needs its brackets
    bool ok = false;
    const uint number = text.mid(colon + 1).toUInt(&ok);
    if (!ok || number > 65535 || hostPart.isEmpty())
        return false;
    *host = hostPart;
    *port = static_cast<quint16>(number);
    return true;
}

} // namespace

QString serverUsage()
{
    return QStringLiteral(
        "usage:\n"
        "  veilora-server serve --listen HOST:PORT --database URL [--tls-cert FILE --tls-key FILE]\n"
        "                       [--feed-dir DIR] [--code-lifetime SECONDS]\n"
        "  veilora-server add-user EMAIL --database URL   (reads the password from standard input)\n"
        "database URL: sqlite:/path/to/file.db or postgresql://USER[:PASS]@HOST[:PORT]/DBNAME\n");
}

bool isLoopbackHost(const QString &host)
{
    if (host == QLatin1StringView("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<ServerCommand> parseServerCommand(const QStringList &arguments, QString *error)
{
    if (arguments.isEmpty())
        return fail(error, QStringLiteral("no command given"));
    ServerCommand command;
    const QString verb = arguments.first();
    qsizetype index = 1;
    if (verb == QLatin1StringView("serve")) {
        command.kind = ServerCommand::Kind::Serve;
    } else if (verb == QLatin1StringView("add-user")) {
        command.kind = ServerCommand::Kind::AddUser;
        if (arguments.size() < 2 || arguments.at(1).startsWith(QLatin1StringView("--")))
            return fail(error, QStringLiteral("add-user needs an e-mail address"));
        command.addUser.email = arguments.at(1);
        index = 2;
    } else {
        return fail(error, QStringLiteral("unknown command: %1").arg(verb));
    }

    QString listen;
    QString codeLifetime;
    for (; index < arguments.size(); ++index) {
        const QString &option = arguments.at(index);
        if (index + 1 >= arguments.size())
            return fail(error, QStringLiteral("%1 needs a value").arg(option));
        const QString value = arguments.at(++index);
        const bool serving = command.kind == ServerCommand::Kind::Serve;
        if (option == QLatin1StringView("--database")) {
            command.serve.databaseUrl = value;
            command.addUser.databaseUrl = value;
        } else if (serving && option == QLatin1StringView("--listen")) {
            listen = value;
        } else if (serving && option == QLatin1StringView("--tls-cert")) {
            command.serve.tlsCertificate = value;
        } else if (serving && option == QLatin1StringView("--tls-key")) {
            command.serve.tlsKey = value;
        } else if (serving && option == QLatin1StringView("--feed-dir")) {
            command.serve.feedDir = value;
        } else if (serving && option == QLatin1StringView("--code-lifetime")) {
            codeLifetime = value;
        } else {
            return fail(error, QStringLiteral("unknown option: %1").arg(option));
        }
    }

    if (command.serve.databaseUrl.isEmpty())
        return fail(error, QStringLiteral("--database is required"));
    if (command.kind == ServerCommand::Kind::AddUser)
        return command;

    if (!splitListen(listen, &command.serve.host, &command.serve.port))
        return fail(error, QStringLiteral("--listen needs HOST:PORT"));
    if (command.serve.tlsCertificate.isEmpty() != command.serve.tlsKey.isEmpty())
        return fail(error, QStringLiteral("--tls-cert and --tls-key go together"));
    if (!codeLifetime.isEmpty()) {
        bool ok = false;
        command.serve.codeLifetimeSeconds = codeLifetime.toInt(&ok);
        if (!ok || command.serve.codeLifetimeSeconds < 1 || command.serve.codeLifetimeSeconds > 3600)
            return fail(error, QStringLiteral("--code-lifetime needs 1 to 3600 seconds"));
    }
    return command;
}

} // namespace veilora::server
