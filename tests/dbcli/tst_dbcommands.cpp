/*
** The db subcommands end to end: what they write, their exit codes, and
** their messages for wrong command lines and engine failures.
*/

#include "realengine.h"

#include "cli/dbcommands.h"
#include "tests/support/pgserver.h"

#include <algorithm>
#include <sstream>

namespace quillon::cli::test {
namespace {

struct Result
{
    int code;
    std::string out;
    std::string err;
};

class DbCommandsTest : public engine::test::RealEngineTest
{
protected:
    void SetUp() override
    {
        RealEngineTest::SetUp();
        writeTable("shop", "customer.csv",
                   "ID,NAME,NOTE\n1,Ann,\"tab\there\"\n2,Bob,\"two\nlines\"\n3,Cy,back\\slash\n");
        writeTable("shop", "orders.csv", "ORDERNO,PRICE\n10,5\n");
        addAlias("SHOP", "shop");
    }

    static Result db(const std::vector<std::string> &args)
    {
        std::ostringstream out, err;
        const int code = runDbCommand(args, out, err);
        return {code, out.str(), err.str()};
    }
};

TEST_F(DbCommandsTest, ListingsWriteOneNameALine)
{
    addAlias("DEMO2", "shop");
    EXPECT_EQ(db({"aliases"}).out, "DEMO2\nSHOP\n");
    EXPECT_EQ(db({"db", "tables", "SHOP"}).out, "customer.csv\norders.csv\n") << "a leading db is skipped";
    const Result fields = db({"fields", "SHOP", "customer.csv"});
    EXPECT_EQ(fields.code, 0);
    EXPECT_EQ(fields.out, "ID\nNAME\nNOTE\n");
    EXPECT_EQ(fields.err, "");
}

TEST_F(DbCommandsTest, QueryWritesAHeaderAndTabSeparatedRowsWithValuesEscaped)
{
    const Result r = db({"query", "SHOP", "SELECT", "ID, NAME, NOTE FROM customer ORDER BY ID"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "ID\tNAME\tNOTE\n"
                     "1\tAnn\ttab\\there\n"
                     "2\tBob\ttwo\\nlines\n"
                     "3\tCy\tback\\\\slash\n");
}

TEST_F(DbCommandsTest, QueryWithoutRowsWritesOnlyTheHeader)
{
    const Result r = db({"query", "SHOP", "SELECT * FROM orders WHERE PRICE > 1000"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "ORDERNO\tPRICE\n");
}

TEST_F(DbCommandsTest, ParamsAreBoundByNameInBothFormsAnywhere)
{
    const Result r = db({"query", "--param", "Who=Bob", "SHOP",
                         "SELECT ID FROM customer WHERE NAME = :Who OR NAME = :Also", "--param=Also=Cy's"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "ID\n2\n");
    const Result sneaky =
        db({"query", "SHOP", "SELECT ID FROM customer WHERE NAME = :Who", "--param", "Who=Ann' OR '1'='1"});
    EXPECT_EQ(sneaky.code, 0) << sneaky.err;
    EXPECT_EQ(sneaky.out, "ID\n");
    const Result empty = db({"query", "SHOP", "SELECT count(*) AS N FROM customer WHERE NAME = :Who", "--param=Who="});
    EXPECT_EQ(empty.out, "N\n0\n") << empty.err;
    const Result missing = db({"query", "SHOP", "SELECT ID FROM customer WHERE NAME = :Who", "--param", "Also=x"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find(":Who"), std::string::npos) << missing.err;
    for (const std::vector<std::string> &wrong :
         {std::vector<std::string>{"query", "SHOP", "SELECT 1", "--param", "NoEquals"},
          std::vector<std::string>{"query", "SHOP", "SELECT 1", "--param"},
          std::vector<std::string>{"tables", "SHOP", "--param", "A=1"}})
        EXPECT_EQ(db(wrong).code, 2) << wrong.back();
}

TEST_F(DbCommandsTest, LoginOptionsAreTakenInBothFormsAnywhere)
{
    EXPECT_EQ(db({"--user", "scott", "tables", "SHOP", "--password=tiger"}).code, 0);
    EXPECT_EQ(db({"tables", "--user=scott", "SHOP", "--password", "tiger"}).out, "customer.csv\norders.csv\n");
}

// The command lines themselves are tested with every other command's, as a
// table run through the quillon program; here only that this entry reports
// like the program does.
TEST_F(DbCommandsTest, WrongCommandLineIsReportedAsTheProgramDoes)
{
    const Result r = db({"aliases", "--verbose"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quillon: db: unknown option '--verbose'\nTry 'quillon --help' for more information.\n");
}

TEST_F(DbCommandsTest, EngineFailuresAreExitOneWithTheEnginesMessage)
{
    const Result unknown = db({"tables", "NOPE"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("NOPE"), std::string::npos) << unknown.err;

    const Result sql = db({"query", "SHOP", "SELECT * FROM nosuchtable"});
    EXPECT_EQ(sql.code, 1);
    EXPECT_EQ(sql.out, "");
    EXPECT_NE(sql.err.find("nosuchtable"), std::string::npos) << sql.err;

    const Result field = db({"fields", "SHOP", "missing.csv"});
    EXPECT_EQ(field.code, 1);
    EXPECT_EQ(std::count(field.err.begin(), field.err.end(), '\n'), 1) << field.err;
}

// Server aliases are registered with their URI and never a password;
// against the test server (when there is one) they list and query.
TEST_F(DbCommandsTest, ServerAliasIsAddedUsedAndRemoved)
{
    const Result refused = db({"alias", "PG", "postgresql://ann:secret@db.example/shop"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("the password belongs to the login"), std::string::npos) << refused.err;
    const Result folder = db({"alias", "PG", "/srv/data"});
    EXPECT_EQ(folder.code, 1);
    EXPECT_NE(folder.err.find("is not a server URI"), std::string::npos) << folder.err;

    const quillon::test::PgServer server = quillon::test::PgServer::fromEnvironment();
    const std::string uri = server.known() ? server.uri : "postgresql://db.example:6543/shop";
    const Result added = db({"alias", "PG", uri});
    EXPECT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(db({"aliases"}).out, "PG\nSHOP\n");
    EXPECT_EQ(db({"alias", "PG", uri}).code, 1) << "an existing alias is not replaced";
    if (server.known()) {
        const Result wrong = db({"tables", "PG", "--user", server.user, "--password", "wrong"});
        EXPECT_EQ(wrong.code, 1);
        EXPECT_NE(wrong.err.find("password authentication failed for user \"" + server.user + "\""),
                  std::string::npos)
            << wrong.err;
        const Result tables = db({"tables", "PG", "--user", server.user, "--password", server.password});
        EXPECT_NE(tables.out.find("customer\nguestbook\nitems\norders\nparts\n"), std::string::npos)
            << tables.out << tables.err;
        const Result rows = db({"query", "PG", "SELECT custno, city FROM customer WHERE custno < 1003 ORDER BY 1",
                                "--user", server.user, "--password", server.password});
        EXPECT_EQ(rows.out, "custno\tcity\n1001\tBilbao\n1002\tLyon\n") << rows.err;
    }
    EXPECT_EQ(db({"alias", "PG", "--remove"}).code, 0);
    EXPECT_EQ(db({"aliases"}).out, "SHOP\n");
    const Result again = db({"alias", "--remove", "PG"});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("Unknown alias \"PG\""), std::string::npos) << again.err;
}

} // namespace
} // namespace quillon::cli::test
