// Driver "POSTGRESQL" through the C entries, against a real server. Each
// test works in a schema of its own, first on its search path, so tests
// running at once never see each other's tables.

#include "enginefixture.h"
#include "parameterrows.h"
#include "tests/support/pgserver.h"

#include <functional>
#include <unistd.h>

using namespace enginetest;
using quillon::test::PgServer;

namespace {

using Rows = std::vector<std::vector<std::string>>;

class PgDb : public EngineTest
{
protected:
    void SetUp() override
    {
        QUILLON_SKIP_WITHOUT_PG(server);
        EngineTest::SetUp();
        // Within the server's 63 bytes for a name.
        schema = "qt_" + std::to_string(::getpid()) + "_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 40);
        for (char &c : schema)
            c = std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '_';
        const std::string params = "PATH:" + server.uriWith("options=-csearch_path%3D" + schema);
        ASSERT_EQ(DbiAddAlias(nullptr, "PG", nullptr, params.c_str(), 0), 0) << lastError();
        db = open();
        ASSERT_NE(db, nullptr);
        run("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
        run("CREATE SCHEMA " + schema);
    }
    void TearDown() override
    {
        if (!db)
            return;
        run("DROP SCHEMA " + schema + " CASCADE");
        EXPECT_EQ(DbiCloseDatabase(db), 0);
        EngineTest::TearDown();
    }

    hDBIDb open(const char *alias = "PG")
    {
        hDBIDb handle = nullptr;
        EXPECT_EQ(DbiOpenDatabase(alias, server.login().c_str(), &handle), 0) << lastError();
        return handle;
    }
    // Runs a statement that returns nothing the test needs.
    void run(const std::string &sql, hDBIDb on = nullptr)
    {
        hDBICur cursor = nullptr;
        ASSERT_EQ(DbiOpenQuery(on ? on : db, sql.c_str(), &cursor), 0) << sql << ": " << lastError();
        DbiCloseCursor(cursor);
    }
    std::string value(hDBICur cursor, uint32_t field = 0)
    {
        const char *text = nullptr;
        return DbiGetFieldText(cursor, field, &text, nullptr) == 0 ? text : "<" + lastError() + ">";
    }

    PgServer server = PgServer::fromEnvironment();
    std::string schema;
    hDBIDb db = nullptr;
};

TEST_F(PgDb, ListsTablesAndViewsQualifiedOnlyOffTheSearchPathAndFieldsInOrder)
{
    run("CREATE TABLE \"order\" (id int, note text, \"Name With Space\" text)");
    run("ALTER TABLE \"order\" DROP COLUMN note");
    run("CREATE VIEW big_orders AS SELECT * FROM \"order\" WHERE id > 10");
    hDBIList list = nullptr;
    ASSERT_EQ(DbiListTables(db, "*", 0, 0, &list), 0) << lastError();
    const std::vector<std::string> tables = takeNames(list);
    EXPECT_EQ(std::vector<std::string>(tables.begin(), tables.begin() + 2),
              (std::vector<std::string>{"big_orders", "order"}));
    EXPECT_NE(std::find(tables.begin(), tables.end(), "public.customer"), tables.end()) << "off the search path";
    EXPECT_EQ(std::find(tables.begin(), tables.end(), "pg_class"), tables.end());
    ASSERT_EQ(DbiListTables(db, "B?G*", 0, 0, &list), 0);
    EXPECT_EQ(takeNames(list), (std::vector<std::string>{"big_orders"}));
    ASSERT_EQ(DbiListTables(db, "pg_*", 0, 1, &list), 0);
    EXPECT_EQ(takeNames(list), std::vector<std::string>{}) << "no catalog, even with system tables";
    ASSERT_EQ(DbiListFields(db, "pg_namespace", &list), 0) << "yet a catalog table opens by name";
    EXPECT_EQ(takeNames(list).at(1), "nspname");

    for (const std::string &name : {std::string("ORDER"), std::string("order"), schema + ".order"}) {
        ASSERT_EQ(DbiListFields(db, name.c_str(), &list), 0) << name << ": " << lastError();
        EXPECT_EQ(takeNames(list), (std::vector<std::string>{"id", "Name With Space"})) << name;
    }
    ASSERT_EQ(DbiListFields(db, "PUBLIC.Customer", &list), 0) << lastError();
    EXPECT_EQ(takeNames(list).front(), "custno");
}

TEST_F(PgDb, CursorsReadTextAndNullsAndMoveBothWays)
{
    run("CREATE TABLE \"Name With Space\" (n int, t text, d date)");
    run("INSERT INTO \"Name With Space\" VALUES (1, 'K\xC3\xB6ln', '2026-12-09'), (2, NULL, NULL), (3, '', NULL)");
    hDBICur cursor = nullptr;
    ASSERT_EQ(DbiOpenTable(db, "name with space", &cursor), 0) << lastError();
    EXPECT_EQ(takeRows(cursor), (Rows{{"1", "K\xC3\xB6ln", "2026-12-09"}, {"2", "NULL", "NULL"}, {"3", "", "NULL"}}));

    ASSERT_EQ(DbiOpenQuery(db, "SELECT n, t AS \"Text\" FROM \"Name With Space\" ORDER BY n;  ", &cursor), 0)
        << lastError();
    const char *column = nullptr;
    ASSERT_EQ(DbiGetColumnName(cursor, 1, &column), 0);
    EXPECT_STREQ(column, "Text");
    DBIBool bof = 0, eof = 0;
    DbiMoveLast(cursor);
    DbiGetCursorState(cursor, &bof, &eof);
    EXPECT_EQ(value(cursor), "3");
    EXPECT_TRUE(eof);
    DbiMovePrior(cursor);
    DbiMovePrior(cursor);
    EXPECT_EQ(value(cursor), "1");
    DbiMovePrior(cursor);
    DbiGetCursorState(cursor, &bof, &eof);
    EXPECT_TRUE(bof);
    EXPECT_EQ(value(cursor), "1");
    DbiCloseCursor(cursor);

    ASSERT_EQ(DbiOpenQuery(db, "SELECT 1 WHERE false", &cursor), 0);
    DbiGetCursorState(cursor, &bof, &eof);
    EXPECT_TRUE(bof && eof) << "an empty result";
    EXPECT_EQ(DbiGetFieldText(cursor, 0, &column, nullptr), QDBIERR_NOCURRENTROW);
    DbiCloseCursor(cursor);
}

// Many batches and a step back far past the cursor's window: the rows
// read again are the right ones, and two cursors stream side by side.
TEST_F(PgDb, LongResultsStreamInBatchesAndMoveBackByReadingAgain)
{
    hDBICur a = nullptr, b = nullptr;
    ASSERT_EQ(DbiOpenQuery(db, "SELECT i, 'row ' || i FROM generate_series(1, 20000) i", &a), 0) << lastError();
    ASSERT_EQ(DbiOpenQuery(db, "SELECT -i FROM generate_series(1, 20000) i", &b), 0) << lastError();
    for (int i = 1; i < 15000; ++i) {
        ASSERT_EQ(DbiMoveNext(a), 0) << lastError();
        if (i % 2) {
            ASSERT_EQ(DbiMoveNext(b), 0) << lastError();
        }
    }
    EXPECT_EQ(value(a, 1), "row 15000");
    EXPECT_EQ(value(b), "-7501");
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(DbiMovePrior(a), 0) << lastError();
    EXPECT_EQ(value(a), "14000");
    ASSERT_EQ(DbiMoveLast(b), 0);
    EXPECT_EQ(value(b), "-20000");
    DbiCloseCursor(a);
    DbiCloseCursor(b);
}

TEST_F(PgDb, InsertSendsValuesAsParametersAndCommitsBesideAnOpenCursor)
{
    run("CREATE TABLE guest (id int GENERATED BY DEFAULT AS IDENTITY, \"Name\" text, note text DEFAULT 'none')");
    hDBICur browsing = nullptr;
    ASSERT_EQ(DbiOpenTable(db, "guest", &browsing), 0);
    const char *names[] = {"name"};
    const char *values[] = {"O'Brien\"); DROP TABLE guest; --"};
    ASSERT_EQ(DbiInsertRow(db, "GUEST", 1, names, values), 0) << lastError();
    ASSERT_EQ(DbiInsertRow(db, "guest", 0, nullptr, nullptr), 0) << lastError();

    hDBIDb other = open();
    EXPECT_EQ(query(other, "SELECT id, \"Name\", note FROM guest ORDER BY id"),
              (Rows{{"1", values[0], "none"}, {"2", "NULL", "none"}}))
        << "committed while the first connection has a cursor open";
    DbiCloseDatabase(other);
    DbiCloseCursor(browsing);

    const char *badNames[] = {"nope"};
    EXPECT_EQ(DbiInsertRow(db, "guest", 1, badNames, values), QDBIERR_NOSUCHFIELD);
    const char *idName[] = {"id"};
    const char *notANumber[] = {"twelve"};
    EXPECT_EQ(DbiInsertRow(db, "guest", 1, idName, notANumber), QDBIERR_SQL);
    EXPECT_NE(lastError().find("invalid input syntax for type integer: \"twelve\""), std::string::npos)
        << lastError();
    EXPECT_EQ(query(db, "SELECT count(*) FROM guest"), (Rows{{"2"}})) << "nothing half-written";
}

// A changing statement runs once, however the cursor on its result moves,
// also through WITH, which cannot be a server cursor.
TEST_F(PgDb, ChangingStatementsRunOnce)
{
    run("CREATE TABLE t (n int)");
    hDBICur cursor = nullptr;
    ASSERT_EQ(DbiOpenQuery(db, "INSERT INTO t VALUES (1), (2) RETURNING n * 10", &cursor), 0) << lastError();
    DbiMoveLast(cursor);
    DbiMoveFirst(cursor);
    EXPECT_EQ(takeRows(cursor), (Rows{{"10"}, {"20"}}));
    ASSERT_EQ(DbiOpenQuery(db, "WITH d AS (DELETE FROM t WHERE n = 1 RETURNING n) SELECT count(*) FROM d", &cursor),
              0)
        << lastError();
    EXPECT_EQ(takeRows(cursor), (Rows{{"1"}}));
    EXPECT_EQ(query(db, "SELECT n FROM t"), (Rows{{"2"}}));
}

struct FailureRow
{
    const char *name;
    const char *sql;     // run through DbiOpenQuery, or a table for DbiOpenTable when table is set
    bool table;
    DBIResult status;
    const char *message; // a text the error must hold
    friend void PrintTo(const FailureRow &row, std::ostream *out) { *out << row.name; }
};

class PgFailure : public PgDb, public ::testing::WithParamInterface<FailureRow>
{
};

// Each failure gives the server's own message, and a cursor that was open
// before it still reads on.
TEST_P(PgFailure, GivesTheServersMessageAndSparesOpenCursors)
{
    hDBICur open = nullptr, cursor = nullptr;
    ASSERT_EQ(DbiOpenQuery(db, "SELECT i FROM generate_series(1, 1000) i", &open), 0) << lastError();
    const FailureRow &row = GetParam();
    const DBIResult rc = row.table ? DbiOpenTable(db, row.sql, &cursor) : DbiOpenQuery(db, row.sql, &cursor);
    EXPECT_EQ(rc, row.status) << lastError();
    EXPECT_NE(lastError().find(row.message), std::string::npos) << lastError();
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(takeRows(open).size(), 1000u) << "read on past its first batch";
    EXPECT_EQ(query(db, "SELECT count(*) FROM public.customer"), (Rows{{"30"}})) << "nothing was dropped";
}

INSTANTIATE_TEST_SUITE_P(
    Statements, PgFailure,
    ::testing::Values(
        FailureRow{"MissingTable", "nosuch", true, QDBIERR_NOSUCHTABLE, "Table \"nosuch\" not found"},
        FailureRow{"QuotesAndSemicolons", "x\"; DROP TABLE public.customer; --", true, QDBIERR_NOSUCHTABLE,
                   "DROP TABLE public.customer"},
        FailureRow{"MissingTableInQuery", "SELECT * FROM nosuch", false, QDBIERR_SQL,
                   "relation \"nosuch\" does not exist"},
        FailureRow{"SyntaxError", "SELEKT 1", false, QDBIERR_SQL, "syntax error at or near \"SELEKT\""},
        FailureRow{"TwoStatements", "SELECT 1; DROP TABLE public.customer", false, QDBIERR_SQL,
                   "cannot insert multiple commands"},
        FailureRow{"ErrorWhileRunning", "SELECT 1 / (i - 2) FROM generate_series(1, 3) i", false, QDBIERR_SQL,
                   "division by zero"},
        FailureRow{"NoStatement", " ;; ", false, QDBIERR_SQL, "no statement"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PgDb, StatementTimeoutFromTheUriStopsALongQuery)
{
    const std::string params = "PATH:" + server.uriWith("options=-cstatement_timeout%3D300");
    ASSERT_EQ(DbiAddAlias(nullptr, "PGSHORT", "POSTGRESQL", params.c_str(), 0), 0) << lastError();
    hDBIDb shortDb = open("PGSHORT");
    hDBICur cursor = nullptr;
    EXPECT_EQ(DbiOpenQuery(shortDb, "SELECT pg_sleep(30)", &cursor), QDBIERR_SQL);
    EXPECT_NE(lastError().find("canceling statement due to statement timeout"), std::string::npos) << lastError();
    EXPECT_EQ(query(shortDb, "SELECT 7"), (Rows{{"7"}})) << "usable afterwards";
    DbiCloseDatabase(shortDb);
}

// The server ends the session under an open cursor: the cursor says so,
// and the database reconnects for the next statement.
TEST_F(PgDb, ServerDroppingTheConnectionMidCursorIsReportedAndRecovered)
{
    hDBICur cursor = nullptr;
    ASSERT_EQ(DbiOpenQuery(db, "SELECT i FROM generate_series(1, 100000) i", &cursor), 0);
    const std::string pid = query(db, "SELECT pg_backend_pid()").at(0).at(0);
    hDBIDb other = open();
    EXPECT_EQ(query(other, "SELECT pg_terminate_backend(" + pid + ")"), (Rows{{"t"}}));
    DbiCloseDatabase(other);
    DBIResult rc = 0;
    for (int i = 0; i < 100000 && rc == 0; ++i)
        rc = DbiMoveNext(cursor);
    EXPECT_EQ(rc, QDBIERR_SQL);
    // The server's own farewell, or libpq's when it came too late to be read.
    EXPECT_TRUE(lastError().find("terminating connection due to administrator command") != std::string::npos ||
                lastError().find("server closed the connection unexpectedly") != std::string::npos)
        << lastError();
    hDBIList list = nullptr;
    EXPECT_EQ(DbiListTables(db, "*.guestbook", 0, 0, &list), 0) << "with the dead cursor still open: " << lastError();
    // Other tests may hold a guestbook in a schema of their own meanwhile.
    const std::vector<std::string> names = takeNames(list);
    EXPECT_NE(std::find(names.begin(), names.end(), "public.guestbook"), names.end());
    EXPECT_EQ(DbiCloseCursor(cursor), 0);
    EXPECT_EQ(query(db, "SELECT 1 + 1"), (Rows{{"2"}}));
    EXPECT_NE(query(db, "SELECT pg_backend_pid()").at(0).at(0), pid);
}

struct MidScanFailureRow
{
    const char *name;
    const char *sql;         // 100,000 rows unless it fails
    bool terminate;          // the test ends the session from a second connection after 1,000 rows
    const char *message;     // a text the error must hold
    const char *otherMessage; // or this one (libpq's, when the server's farewell came too late)
    friend void PrintTo(const MidScanFailureRow &row, std::ostream *out) { *out << row.name; }
};

class PgMidScanFailure : public PgDb, public ::testing::WithParamInterface<MidScanFailureRow>
{
};

// A scan that fails after it has given rows past its first batch reports
// the failure on the move that meets it and on every move after it: the
// rows before it are the right ones, and the result never looks complete.
TEST_P(PgMidScanFailure, IsReportedWhereItIsMetAndNeverLooksLikeTheEnd)
{
    const MidScanFailureRow &row = GetParam();
    const std::string pid = query(db, "SELECT pg_backend_pid()").at(0).at(0);
    hDBICur cursor = nullptr;
    ASSERT_EQ(DbiOpenQuery(db, row.sql, &cursor), 0) << lastError();
    int read = 1;
    DBIResult rc = 0;
    for (; read < 1000; ++read) {
        ASSERT_EQ(value(cursor), std::to_string(read));
        ASSERT_EQ(rc = DbiMoveNext(cursor), 0) << lastError();
    }
    if (row.terminate) {
        hDBIDb other = open();
        EXPECT_EQ(query(other, "SELECT pg_terminate_backend(" + pid + ")"), (Rows{{"t"}}));
        DbiCloseDatabase(other);
    }
    for (; rc == 0 && read < 100000; ++read) {
        ASSERT_EQ(value(cursor), std::to_string(read));
        rc = DbiMoveNext(cursor);
    }
    EXPECT_EQ(rc, QDBIERR_SQL);
    EXPECT_TRUE(lastError().find(row.message) != std::string::npos ||
                lastError().find(row.otherMessage) != std::string::npos)
        << lastError();
    EXPECT_LT(read, 100000) << "the failure stopped the scan";
    for (int again = 0; again < 2; ++again)
        EXPECT_EQ(DbiMoveNext(cursor), QDBIERR_SQL) << "a later move fails too: " << lastError();
    EXPECT_EQ(DbiCloseCursor(cursor), 0);
    EXPECT_EQ(query(db, "SELECT 6 * 7"), (Rows{{"42"}})) << "the database works on";
}

INSTANTIATE_TEST_SUITE_P(
    Scans, PgMidScanFailure,
    ::testing::Values(MidScanFailureRow{"DivisionByZeroOnALaterRow",
                                        "SELECT i / (i - 30000) * 0 + i FROM generate_series(1, 100000) i",
                                        false, "division by zero", "division by zero"},
                      MidScanFailureRow{"ServerEndsTheSession", "SELECT i FROM generate_series(1, 100000) i", true,
                                        "terminating connection due to administrator command",
                                        "server closed the connection unexpectedly"}),
    [](const auto &info) { return std::string(info.param.name); });

// Statements on the same database while a scan streams its rows (another
// cursor read to its end or left half-read, a look-up, an insert, a query
// that fails) take their turn on the connection; the scan reads on with
// every row once, in order.
TEST_F(PgDb, OtherStatementsDuringAScanLeaveItsRowsWhole)
{
    run("CREATE TABLE note (n int)");
    int inserted = 0;
    hDBICur scan = nullptr;
    ASSERT_EQ(DbiOpenQuery(db, "SELECT i, 'row ' || i FROM generate_series(1, 60000) i", &scan), 0) << lastError();
    const std::vector<std::function<void()>> between = {
        [&] { EXPECT_EQ(query(db, "SELECT count(*) FROM generate_series(1, 5000)"), (Rows{{"5000"}})); },
        [&] {
            hDBICur half = nullptr;
            ASSERT_EQ(DbiOpenQuery(db, "SELECT i FROM generate_series(1, 50000) i", &half), 0) << lastError();
            for (int i = 0; i < 700; ++i)
                ASSERT_EQ(DbiMoveNext(half), 0) << lastError();
            EXPECT_EQ(value(half), "701");
            EXPECT_EQ(DbiCloseCursor(half), 0);
        },
        [&] {
            hDBIList list = nullptr;
            ASSERT_EQ(DbiListTables(db, "note", 0, 0, &list), 0) << lastError();
            EXPECT_EQ(takeNames(list), std::vector<std::string>{"note"});
        },
        [&] {
            const char *names[] = {"n"}, *values[] = {"1"};
            EXPECT_EQ(DbiInsertRow(db, "note", 1, names, values), 0) << lastError();
            ++inserted;
        },
        [&] { EXPECT_NE(query(db, "SELECT * FROM nosuch").at(0).at(0).find("does not exist"), std::string::npos); },
    };
    for (int read = 1; read <= 60000; ++read) {
        ASSERT_EQ(value(scan), std::to_string(read));
        ASSERT_EQ(value(scan, 1), "row " + std::to_string(read));
        // Early and at odd places, so the scan is caught in all its batch sizes.
        if (read % 997 == 150)
            between[size_t(read / 997) % between.size()]();
        ASSERT_EQ(DbiMoveNext(scan), 0) << lastError();
    }
    DBIBool bof = 0, eof = 0;
    DbiGetCursorState(scan, &bof, &eof);
    EXPECT_TRUE(eof) << "no row after the last";
    EXPECT_EQ(query(db, "SELECT count(*) FROM note"), (Rows{{std::to_string(inserted)}}));
    EXPECT_GT(inserted, 10);
    EXPECT_EQ(DbiCloseCursor(scan), 0);
}

struct OpenFailureRow
{
    const char *name;
    std::string uri;   // "" for the test server's
    std::string login; // "" for the test server's
    const char *message;
    friend void PrintTo(const OpenFailureRow &row, std::ostream *out) { *out << row.name; }
};

class PgOpenFailure : public EngineTest, public ::testing::WithParamInterface<OpenFailureRow>
{
};

// A failed login or connection gives libpq's and the server's own text,
// naming the user or host and port, within the connect timeout.
TEST_P(PgOpenFailure, NamesWhatFailed)
{
    const PgServer server = PgServer::fromEnvironment();
    QUILLON_SKIP_WITHOUT_PG(server);
    const OpenFailureRow &row = GetParam();
    const std::string params = "PATH:" + (row.uri.empty() ? server.uri : row.uri);
    ASSERT_EQ(DbiAddAlias(nullptr, "PG", nullptr, params.c_str(), 0), 0) << lastError();
    const std::string login = row.login.empty() ? server.login() : row.login;
    hDBIDb handle = nullptr;
    EXPECT_EQ(DbiOpenDatabase("PG", login.c_str(), &handle), QDBIERR_OPENFAILED);
    EXPECT_EQ(handle, nullptr);
    EXPECT_NE(lastError().find(row.message), std::string::npos) << lastError();
    EXPECT_EQ(lastError().find('\n'), std::string::npos) << "one line";
}

INSTANTIATE_TEST_SUITE_P(
    Logins, PgOpenFailure,
    ::testing::Values(
        OpenFailureRow{"WrongPassword", "", "USER NAME=quillon\nPASSWORD=wrong",
                       "password authentication failed for user \"quillon\""},
        OpenFailureRow{"UnknownUser", "", "USER NAME=nobody_here\nPASSWORD=x",
                       "password authentication failed for user \"nobody_here\""},
        OpenFailureRow{"NoPassword", "", "USER NAME=quillon", "no password supplied"},
        OpenFailureRow{"ClosedPort", "postgresql://127.0.0.1:1/quillon", "",
                       "connection to server at \"127.0.0.1\", port 1 failed"},
        OpenFailureRow{"UnknownHost", "postgresql://nosuch.invalid/quillon", "", "\"nosuch.invalid\""}),
    [](const auto &info) { return std::string(info.param.name); });

struct AliasRow
{
    const char *name;
    const char *driver;
    const char *params;
    DBIResult status;
    const char *message;
    friend void PrintTo(const AliasRow &row, std::ostream *out) { *out << row.name; }
};

class PgAlias : public EngineTest, public ::testing::WithParamInterface<AliasRow>
{
};

// Server aliases are checked when they are added; none needs a server.
TEST_P(PgAlias, IsCheckedWhenAdded)
{
    const AliasRow &row = GetParam();
    EXPECT_EQ(DbiAddAlias(nullptr, "S", row.driver, row.params, 1), row.status) << lastError();
    EXPECT_NE(lastError().find(row.message), std::string::npos) << lastError();
    const std::string stored = readText(config());
    EXPECT_EQ(stored.find("secret"), std::string::npos) << stored;
}

INSTANTIATE_TEST_SUITE_P(
    Uris, PgAlias,
    ::testing::Values(
        AliasRow{"PasswordInAuthority", nullptr, "PATH:postgresql://ann:secret@db.example/shop",
                 QDBIERR_INVALIDPARAMTEXT, "the password belongs to the login"},
        AliasRow{"PasswordInQuery", "POSTGRESQL", "PATH:postgres://db.example/shop?password=secret",
                 QDBIERR_INVALIDPARAMTEXT, "holds a password"},
        AliasRow{"BadUri", nullptr, "PATH:postgresql://db.example/shop?nosuchoption=1", QDBIERR_INVALIDPARAMTEXT,
                 "invalid URI query parameter: \"nosuchoption\""},
        AliasRow{"NotAUri", "POSTGRESQL", "PATH:/srv/data", QDBIERR_INVALIDPARAMTEXT, "is not a server URI"},
        AliasRow{"WrongDriver", "SQLITE", "PATH:postgresql://db.example/shop", QDBIERR_INVALIDPARAMTEXT,
                 "cannot name a server URI"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineTest, ServerAliasIsStoredWithTheServerDriverAndItsUriUnchanged)
{
    ASSERT_EQ(DbiAddAlias(nullptr, "S", nullptr, "PATH:postgresql://db.example:6543/shop?sslmode=require", 1), 0);
    EXPECT_NE(readText(config()).find("[S]\nDRIVER=POSTGRESQL\nPATH:postgresql://db.example:6543/shop?sslmode=require\n"),
              std::string::npos)
        << readText(config());
}

} // namespace

namespace {

/*
** A session closed and opened again is the same server session, reset
** ("DISCARD ALL"), unless it was left in a transaction or the server ended
** it in between: then the next open gets a new one, and never fails for it.
*/
struct PgSessionRow
{
    const char *name;
    const char *inSession; // run by the first user before closing, or null
    bool terminate;        // the server ends the idle session after the close
    bool sameBackend;      // the next open gets the same server session
    const char *probe;     // a value the next session reads ...
    const char *expected;  // ... and what it must be
    friend void PrintTo(const PgSessionRow &row, std::ostream *out) { *out << row.name; }
};

class PgSession : public PgDb, public ::testing::WithParamInterface<PgSessionRow>
{
protected:
    // Until the server has no session pid any more (a few seconds at most).
    void waitGone(const std::string &pid)
    {
        for (int i = 0; i < 100; ++i) {
            if (query(db, "SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) == Rows{{"0"}})
                break;
            ::usleep(50 * 1000);
        }
        ::usleep(50 * 1000);
    }
};

TEST_P(PgSession, NextOpenGetsACleanLiveSession)
{
    const PgSessionRow &row = GetParam();
    hDBIDb first = open();
    const std::string pid = query(first, "SELECT pg_backend_pid()").at(0).at(0);
    if (row.inSession)
        run(row.inSession, first);
    ASSERT_EQ(DbiCloseDatabase(first), 0);
    if (row.terminate) {
        EXPECT_EQ(query(db, "SELECT pg_terminate_backend(" + pid + ")"), (Rows{{"t"}}));
        waitGone(pid);
    }
    hDBIDb next = open();
    EXPECT_EQ(query(next, "SELECT pg_backend_pid() = " + pid + ", " + row.probe),
              (Rows{{row.sameBackend ? "t" : "f", row.expected}}));
    EXPECT_EQ(DbiCloseDatabase(next), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Reuse, PgSession,
    ::testing::Values(
        PgSessionRow{"Unchanged", nullptr, false, true, "1", "1"},
        PgSessionRow{"BackendTerminated", nullptr, true, false, "1 + 1", "2"},
        PgSessionRow{"SettingIsReset", "SET application_name = 'leaked'", false, true,
                     "current_setting('application_name')", "quillon"},
        PgSessionRow{"TemporaryTableIsDropped", "CREATE TEMP TABLE scratch (x int)", false, true,
                     "to_regclass('pg_temp.scratch') IS NULL", "t"},
        PgSessionRow{"TransactionLeftOpenIsNotKept", "BEGIN", false, false, "1", "1"}),
    [](const ::testing::TestParamInfo<PgSessionRow> &info) { return std::string(info.param.name); });

TEST_F(PgDb, TwoHandlesOpenAtOnceHaveTwoSessions)
{
    hDBIDb first = open();
    hDBIDb second = open();
    run("BEGIN", first);
    EXPECT_EQ(query(first, "SELECT txid_current_if_assigned() IS NULL, pg_backend_pid() = " +
                               query(second, "SELECT pg_backend_pid()").at(0).at(0)),
              (Rows{{"t", "f"}}));
    EXPECT_EQ(DbiCloseDatabase(first), 0);
    EXPECT_EQ(DbiCloseDatabase(second), 0);
}

} // namespace

namespace {

// The rows every driver binds alike, and the server's own syntax around
// the marks: casts, dollar quotes, E'' strings.
class PgParameters : public PgDb, public testing::WithParamInterface<ParameterRow>
{};

std::vector<ParameterRow> pgParameterRows()
{
    std::vector<ParameterRow> rows = parameterRows();
    rows.push_back({"CastsAndDollarQuotes",
                    "SELECT NAME FROM city WHERE CITY::text = :City AND NAME <> $$:Name$$ AND "
                    "NAME <> E'\\':Name' ORDER BY ID",
                    {{"City", "Lyon"}},
                    {"Ann", "Cy"}});
    rows.push_back({"OneNumberPerName", "SELECT NAME FROM city WHERE CITY = :City OR NAME = :city ORDER BY ID",
                    {{"CITY", "Cy"}},
                    {"Cy"}});
    return rows;
}

TEST_P(PgParameters, BindsByNameAsText)
{
    // The server runs one statement at a time: the table, then its rows.
    const std::string script = kCitySql;
    run(script.substr(0, script.find(';')));
    run(script.substr(script.find(';') + 1));
    const std::vector<std::string> found = runParameterRow(db, GetParam());
    EXPECT_TRUE(parameterRowMatches(GetParam(), found)) << testing::PrintToString(found);
    hDBICur cursor = nullptr;
    ASSERT_EQ(DbiOpenQuery(db, "SELECT count(*) FROM city", &cursor), 0) << lastError();
    EXPECT_EQ(value(cursor), "4") << "the table is as it was";
    DbiCloseCursor(cursor);
}

INSTANTIATE_TEST_SUITE_P(Rows, PgParameters, testing::ValuesIn(pgParameterRows()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
