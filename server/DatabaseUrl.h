#pragma once

#include <QString>

#include <optional>

namespace veilora::server {

// Where the server keeps its data: `sqlite:/path/file.db` or
// `postgresql://USER[:PASS]@HOST[:PORT]/DBNAME[?host=/socket/dir]`, where HOST
// may also be a percent-encoded socket folder, as libpq accepts it.
struct DatabaseUrl
{
    enum class Driver
    {
        Sqlite,
        PostgreSql,
    };
    Driver driver = Driver::Sqlite;
    QString path; // SQLite file
    QString user;
    QString password;
    QString host; // a name, an address or a socket folder
    int port = -1;
    QString databaseName;

    static std::optional<DatabaseUrl> parse(const QString &text, QString *error = nullptr);
    // The Qt SQL driver name.
    QString qtDriver() const;
};

} // namespace veilora::server
