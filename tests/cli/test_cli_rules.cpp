// SPDX-License-Identifier: GPL-3.0-or-later
// How marqivo-cli reads its command line: every mistake is a usage error (exit 2) whose first
// line names it, nothing is done on a mistake, and every message is one line. The help and the
// shell completion offer exactly what the parser accepts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "../common/clirun.h"
#include "../common/testgrade.h"
#include "data/config.h"
#include "data/inifile.h"

using namespace marqivo;
using namespace marqivo::testing;

namespace {

// Each test gets a grade with one subject and one row (exam 期中, class 1班, student 甲, 95 points).
// The store is then closed so that only the CLI has the file open.
class CliRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g.ok);
        ASSERT_TRUE(g.addSubjects({QStringLiteral("语文")}));
        ASSERT_TRUE(g.addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"),
                             QStringLiteral("甲"), {{QStringLiteral("语文"), 95}}));
        g.store.close();
    }
    CliRun run(const QStringList &args)
    {
        return runCli(QStringList{QStringLiteral("--dir"), g.programDir} + args);
    }
    // Joins the name straight onto programDir, as the other tests do, relying on programDir ending
    // in a separator.
    QString dir(const QString &name) const { return g.programDir + name; }

    TestGrade g;
};

} // namespace

TEST_F(CliRules, EveryMistakeIsAUsageErrorNamingIt)
{
    const QString db = g.databaseName;
    // Notes on the cases. "shops" is close to two commands and "frobnicate" to none, so the
    // suggestion is dropped. A following "--exam" is not taken as --db's value, and "--db=" counts
    // as a missing value. The export and migrate cases check the ending of the output file and the
    // allowed pairs of directions.
    const struct
    {
        QStringList args;
        QString firstLine;
    } cases[] = {
        {{"show", "--db", db, "--exm", "期中", "--clas", "1班"}, "未知选项--exm.您是不是要输入: --exam"},
        {{"show", "--db", db, "--exam", "期中", "--clas", "1班"}, "未知选项--clas.您是不是要输入: --class"},
        {{"shwo", "--db", db}, "未知命令shwo.您是不是要输入: show"},
        {{"shops", "--db", db}, "未知命令shops.您是不是要输入: show, slips"},
        {{"frobnicate"}, "未知命令frobnicate."},
        {{"show", "--db", db, "extra"}, "多余的参数extra."},
        {{"new-database", "二年级", "三年级"}, "多余的参数三年级."},
        {{"import", "--db", db}, "缺少参数WORKBOOK."},
        {{"show"}, "缺少选项--db."},
        {{"show", "--exam", "期中"}, "缺少选项--db."},
        {{"class-rank", "--db", db, "--exam", "期中", "--class", "1班"}, "缺少选项--by."},
        {{"show", "--db"}, "选项--db缺少值."},
        {{"show", "--db", "--exam", "期中"}, "选项--db缺少值."},
        {{"show", "--db="}, "选项--db缺少值."},
        {{"show", "--db", db, "--sheet", "1"}, "命令show没有选项--sheet."},
        {{"backup", "--db", db, "--user", "admin"}, "命令backup没有选项--user."},
        {{"show", "--db", db, "-x"}, "未知选项-x."},
        {{"delete", "--db", db, "--all-exams=yes"}, "选项--all-exams不带值."},
        {{"show", "--db", db, "--exam", "期中", "--exam", "期末"}, "选项--exam给了两次."},
        {{"show", "--db", db, "--student", "甲"}, "选项--student要与--class一起使用."},
        {{"export", "--db", db, "--table", "scores", "--out", dir("x.txt")},
         "导出的文件名应以.xlsx或.csv结尾:" + dir("x.txt")},
        {{"export", "--db", db, "--table", "score", "--out", dir("x.csv")}, "没有名为score的表."},
        {{"slips", "--db", db, "--exam", "期中"}, "--pdf 和 --out 要给出其中一个."},
        {{"export", "--db", db, "--table", "scores", "--margin", "5", "--out", dir("x.csv")},
         "表scores没有选项--margin."},
        {{"print", "--db", db, "--table", "three-rate", "--class", "1班", "--pdf", dir("x.pdf")},
         "表three-rate没有选项--class."},
        {{"accounts", "--db", db, "lsit"}, "未知的账号操作lsit,应为 list、add、passwd 或 delete."},
        {{"accounts", "--db", db, "list", "admin"}, "多余的参数admin."},
        {{"migrate", "--from", db},
         "请给出 --from FILE.mdb --to-server,或 --from-server NAME --to FILE.mdb."},
    };
    // Each call must exit 2, with the case's message as the exact first line of standard error.
    // The usage comes on a later line and standard output stays empty.
    for (const auto &c : cases) {
        const CliRun r = run(c.args);
        const QString call = c.args.join(QLatin1Char(' '));
        EXPECT_EQ(r.exit, 2) << call.toStdString() << ": " << r.err.toStdString();
        ASSERT_FALSE(r.errLines().isEmpty()) << call.toStdString();
        EXPECT_EQ(r.errLines().first(), c.firstLine) << call.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("\n用法: marqivo-cli"))) << r.err.toStdString();
        EXPECT_EQ(r.out, QString()) << call.toStdString();
    }
    // Nothing was written for the refused calls.
    EXPECT_EQ(QDir(g.programDir).entryList({QStringLiteral("x.*"), QStringLiteral("二年级*")}, QDir::Files),
              QStringList());
}

TEST_F(CliRules, GnuFormsAreAccepted)
{
    const CliRun spaced = run({QStringLiteral("show"), QStringLiteral("--db"), g.databaseName,
                               QStringLiteral("--exam"), QStringLiteral("期中")});
    ASSERT_EQ(spaced.exit, 0) << spaced.err.toStdString();
    EXPECT_TRUE(spaced.out.contains(QStringLiteral("甲"))) << spaced.out.toStdString();
    // Every option, --dir included, is given in the joined form after the command word. The output
    // must equal that of the spaced call.
    const CliRun joined =
        runCli({QStringLiteral("show"), QStringLiteral("--exam=期中"),
                QStringLiteral("--db=") + g.databaseName, QStringLiteral("--dir=") + g.programDir});
    EXPECT_EQ(joined.exit, 0) << joined.err.toStdString();
    EXPECT_EQ(joined.out, spaced.out);

    for (const QString &v : {QStringLiteral("-V"), QStringLiteral("--version")}) {
        const CliRun r = runCli({v});
        EXPECT_EQ(r.exit, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("marqivo-cli (ZemviaMarqivo) "))) << r.out.toStdString();
    }
    // -h must give exactly the same text as --help.
    const CliRun shortHelp = runCli({QStringLiteral("show"), QStringLiteral("-h")});
    EXPECT_EQ(shortHelp.exit, 0);
    EXPECT_EQ(shortHelp.out, runCli({QStringLiteral("show"), QStringLiteral("--help")}).out);
}

TEST_F(CliRules, AFolderThatIsNotThereIsRefused)
{
    const QString missing = dir(QStringLiteral("没有这个目录"));
    // A missing folder is exit 1, a failure rather than a usage error. The check below shows the
    // CLI did not create the folder.
    const CliRun r = runCli({QStringLiteral("--dir"), missing, QStringLiteral("databases")});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, QStringLiteral("找不到程序目录%1,请检查 --dir 给出的文件夹.\n").arg(missing));
    EXPECT_EQ(r.out, QString());
    EXPECT_FALSE(QFileInfo::exists(missing));

    // g.path names a file, not a folder, and gets its own message.
    const CliRun file = runCli({QStringLiteral("--dir"), g.path, QStringLiteral("databases")});
    EXPECT_EQ(file.exit, 1);
    EXPECT_EQ(file.err, QStringLiteral("%1不是文件夹,--dir 应给出程序目录.\n").arg(g.path));
}

// The export's format is the file's ending, in any case; the CSV holds exactly the rows the
// table command prints (after the byte-order mark the window's export writes for spreadsheets).
TEST_F(CliRules, ExportTakesTheFormatFromTheEnding)
{
    const CliRun shown = run({QStringLiteral("show"), QStringLiteral("--db"), g.databaseName});
    ASSERT_EQ(shown.exit, 0);
    // The upper-case ending checks that the ending is matched without regard to case.
    const QString csv = dir(QStringLiteral("成绩.CSV"));
    const CliRun r = run({QStringLiteral("export"), QStringLiteral("--db"), g.databaseName,
                          QStringLiteral("--table"), QStringLiteral("scores"), QStringLiteral("--out"), csv});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must be the three bytes EF BB BF followed by exactly the text that show printed.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + shown.out.toUtf8());

    const QString xlsx = dir(QStringLiteral("成绩.XLSX"));
    const CliRun book =
        run({QStringLiteral("export"), QStringLiteral("--db"), g.databaseName, QStringLiteral("--table"),
             QStringLiteral("scores"), QStringLiteral("--out"), xlsx});
    ASSERT_EQ(book.exit, 0) << book.err.toStdString();
    QFile b(xlsx);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // An xlsx workbook is a ZIP archive, so it starts with the bytes "PK".
    EXPECT_TRUE(b.read(2) == "PK");
}

// The login window's list: the files, then the configured server's grades. A server that does not
// answer is said in one line (the server's own words after the program's), with the files still
// listed and exit 1.
TEST_F(CliRules, DatabasesNamesAnUnreachableServerInOneLine)
{
    // The server is set to port 1 on the local machine, where no database server is expected to
    // answer. The five-second connect timeout keeps the wait short.
    ASSERT_TRUE(IniFile(configPath(g.programDir))
                    .setValue(serverSection, serverKey,
                              QStringLiteral("host=127.0.0.1 port=1 dbname=none connect_timeout=5")));
    const CliRun r = run({QStringLiteral("databases")});
    EXPECT_EQ(r.exit, 1);
    // The file-based database is still listed on standard output, even though the server part
    // failed.
    EXPECT_EQ(r.out, g.databaseName + QLatin1Char('\n'));
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("无法列出数据库服务器上的年级:"))) << r.err.toStdString();
}

// Each command's help explains every option the parser takes for it, with an example; the
// commands of the help are those the parser knows.
TEST(CliHelpTable, HelpAndCompletionListsAgreeWithTheParser)
{
    // --list-commands prints one command name per line. The help and the parser are both checked
    // against this list.
    const CliRun commands = runCli({QStringLiteral("--list-commands")});
    ASSERT_EQ(commands.exit, 0);
    const QStringList names = commands.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_GE(names.size(), 20);
    const QString help = runCli({QStringLiteral("--help")}).out;
    for (const QString &name : names) {
        EXPECT_TRUE(help.contains(QStringLiteral("\n  ") + name)) << name.toStdString();
        const CliRun options = runCli({name, QStringLiteral("--list-options")});
        ASSERT_EQ(options.exit, 0) << name.toStdString();
        const CliRun own = runCli({name, QStringLiteral("--help")});
        ASSERT_EQ(own.exit, 0) << name.toStdString();
        // Each command's help must include an example that calls that command.
        EXPECT_TRUE(own.out.contains(QStringLiteral("例子:\n  marqivo-cli ") + name))
            << own.out.toStdString();
        for (const QString &option : options.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            EXPECT_TRUE(own.out.contains(option.section(QLatin1Char(' '), 0, 0)))
                << name.toStdString() << " " << option.toStdString();
        // An option the list offers is one the parser takes (its value given where it needs one).
        for (const QString &option : options.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // An option line with a blank names a value, so "=v" is appended. For example, "--exam
            // NAME" becomes --exam=v. The trailing --help then gives exit 0 for an accepted option
            // and 2 for an unknown one; --help and --version are skipped, since they are not
            // options to test this way.
            const QString word = option.section(QLatin1Char(' '), 0, 0);
            if (word == QLatin1String("--help") || word == QLatin1String("--version")) continue;
            const CliRun call =
                runCli({name, word + (option.contains(QLatin1Char(' ')) ? QStringLiteral("=v") : QString()),
                        QStringLiteral("--help")});
            EXPECT_EQ(call.exit, 0) << name.toStdString() << " " << option.toStdString()
                                    << call.err.toStdString();
        }
    }
}

TEST(CliHelpTable, BashCompletionOffersCommandsOptionsAndValues)
{
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty()) GTEST_SKIP() << "no bash";
    // Sources the completion file and fills COMP_WORDS with the program path and the words, each
    // in single quotes. COMP_CWORD is set to words.size(), the index of the last word because the
    // program is word 0. The script then calls _marqivo_cli and prints COMPREPLY one entry per
    // line, sorted.
    const auto complete = [&](const QStringList &words) {
        QString script = QStringLiteral("source '%1'; COMP_WORDS=(").arg(QStringLiteral(MARQIVO_COMPLETION));
        for (const QString &w : QStringList{QStringLiteral(MARQIVO_CLI)} + words)
            script += QLatin1Char('\'') + w + QStringLiteral("' ");
        script += QStringLiteral("); COMP_CWORD=%1; _marqivo_cli; printf '%s\\n' \"${COMPREPLY[@]}\" | sort")
                      .arg(words.size());
        QProcess p;
        p.start(bash, {QStringLiteral("--norc"), QStringLiteral("-c"), script});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    EXPECT_EQ(complete({QStringLiteral("sh")}), QStringList{QStringLiteral("show")});
    // A global --dir and its value before the command must not stop the command name from being
    // completed.
    EXPECT_EQ(complete({QStringLiteral("--dir"), QStringLiteral("/tmp"), QStringLiteral("thr")}),
              QStringList{QStringLiteral("three-rate")});
    EXPECT_EQ(complete({QStringLiteral("show"), QStringLiteral("--cl")}),
              QStringList{QStringLiteral("--class")});
    EXPECT_EQ(complete({QStringLiteral("class-rank"), QStringLiteral("--db"), QStringLiteral("x"),
                        QStringLiteral("--as")}),
              QStringList{QStringLiteral("--ascending")});
    // After --table, the table names are offered, and "rank" matches only rank-bands.
    EXPECT_EQ(complete({QStringLiteral("export"), QStringLiteral("--table"), QStringLiteral("rank")}),
              QStringList{QStringLiteral("rank-bands")});
}
