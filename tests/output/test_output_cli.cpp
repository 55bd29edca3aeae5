// SPDX-License-Identifier: GPL-3.0-or-later
// marqivo-cli export and print: the file holds the same table the matching command prints, the
// report follows 成绩打印信息.ini, and failures exit 1 with the window's message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../common/fulldisk.h"
#include "../common/testgrade.h"

namespace {

// Outcome of one command line run. exit stays -1 unless the process reports a code. out is kept as
// raw bytes so it can be compared byte for byte with an exported file, while err is decoded as
// UTF-8 for message checks.
struct CliRun
{
    int exit = -1;
    QByteArray out;
    QString err;
};

// Each test gets its own temporary folder holding a freshly built grade database, so no run sees
// files or settings left by another.
class OutputCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp ends the test when the folder or the database cannot be made, so no
        // command runs against a missing file.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(marqivo::testing::buildGrade(path(QStringLiteral("一年级.mdb"))));
    }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    // Runs the built CLI binary with --dir set to the test folder ahead of the given arguments.
    // The wait is capped at 60 s. A timeout only records a failure, and the code and output read
    // so far are still returned.
    CliRun cli(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(MARQIVO_CLI), QStringList{QStringLiteral("--dir"), dir.path()} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
    }

    // Gives an empty array when the file cannot be opened, so a missing export fails the
    // comparison instead of stopping the test.
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // Bare name of the database built in SetUp; it is passed to --db together with --dir pointing
    // at the folder that holds it.
    const QString db = QStringLiteral("一年级.mdb");
};

} // namespace

TEST_F(OutputCli, ExportWritesTheTableTheMatchingCommandPrints)
{
    struct Case
    {
        QStringList exportArgs, showArgs;
    };
    const QString exam = QStringLiteral("期中");
    // Each case pairs an export with the display command that uses the same table and filters
    // (exam, class). The show output is then the expected file body.
    const Case cases[] = {
        {{QStringLiteral("--table"), QStringLiteral("scores")}, {QStringLiteral("show")}},
        {{QStringLiteral("--table"), QStringLiteral("scores"), QStringLiteral("--exam"), exam,
          QStringLiteral("--class"), QStringLiteral("1班")},
         {QStringLiteral("show"), QStringLiteral("--exam"), exam, QStringLiteral("--class"),
          QStringLiteral("1班")}},
        {{QStringLiteral("--table"), QStringLiteral("three-rate"), QStringLiteral("--exam"), exam},
         {QStringLiteral("three-rate"), QStringLiteral("--exam"), exam}},
        {{QStringLiteral("--table"), QStringLiteral("averages"), QStringLiteral("--exam"), exam},
         {QStringLiteral("averages"), QStringLiteral("--exam"), exam}},
        {{QStringLiteral("--table"), QStringLiteral("bands"), QStringLiteral("--exam"), exam},
         {QStringLiteral("bands"), QStringLiteral("--exam"), exam}},
        {{QStringLiteral("--table"), QStringLiteral("extremes"), QStringLiteral("--exam"), exam},
         {QStringLiteral("extremes"), QStringLiteral("--exam"), exam}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // n is incremented before use, so the cases write 表1.csv through 表6.csv and never
        // overwrite each other.
        const QString csv = path(QStringLiteral("表%1.csv").arg(++n));
        // The display command runs first; its standard output is the reference the exported file
        // must match.
        const CliRun shown = cli(c.showArgs + QStringList{QStringLiteral("--db"), db});
        ASSERT_EQ(shown.exit, 0) << shown.err.toStdString();
        const CliRun r = cli(
            QStringList{QStringLiteral("export"), QStringLiteral("--db"), db, QStringLiteral("--out"), csv} +
            c.exportArgs);
        EXPECT_EQ(r.exit, 0) << r.err.toStdString();
        // Success is reported on standard error only. Standard output must stay empty because the
        // table goes to the file.
        EXPECT_TRUE(r.err.endsWith(QStringLiteral("导出完成.\n"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // The CSV file is the UTF-8 byte order mark EF BB BF followed by exactly the bytes the
        // matching command printed.
        EXPECT_EQ(read(csv), QByteArray("\xEF\xBB\xBF") + shown.out) << c.exportArgs.join(' ').toStdString();
    }

    // For .xlsx only the zip signature "PK" at the start is checked, not the sheet contents.
    const CliRun xlsx =
        cli({QStringLiteral("export"), QStringLiteral("--db"), db, QStringLiteral("--table"),
             QStringLiteral("scores"), QStringLiteral("--out"), path(QStringLiteral("成绩.xlsx"))});
    EXPECT_EQ(xlsx.exit, 0);
    EXPECT_TRUE(read(path(QStringLiteral("成绩.xlsx"))).startsWith("PK"));
}

TEST_F(OutputCli, WrongUsageAndFailures)
{
    struct Case
    {
        QStringList args;
        int exit;
        QString errStart;
    };
    // Usage mistakes (missing --out or --pdf, unknown table) exit 2 with the message followed by
    // the usage text. Files that cannot be written exit 1. Only the start of standard error is
    // fixed.
    const Case cases[] = {
        {{QStringLiteral("export"), QStringLiteral("--db"), db, QStringLiteral("--table"),
          QStringLiteral("scores")},
         2,
         QStringLiteral("缺少选项--out.\n用法")},
        {{QStringLiteral("export"), QStringLiteral("--db"), db, QStringLiteral("--table"),
          QStringLiteral("grades"), QStringLiteral("--out"), path(QStringLiteral("x.xlsx"))},
         2,
         QStringLiteral("没有名为grades的表.\n用法")},
        {{QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--table"),
          QStringLiteral("scores")},
         2,
         QStringLiteral("缺少选项--pdf.\n用法")},
        {{QStringLiteral("export"), QStringLiteral("--db"), db, QStringLiteral("--table"),
          QStringLiteral("scores"), QStringLiteral("--out"), path(QStringLiteral("没有/x.xlsx"))},
         1,
         QStringLiteral("导出失败,文件无法写入:")},
        {{QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--table"),
          QStringLiteral("scores"), QStringLiteral("--pdf"), path(QStringLiteral("没有/x.pdf"))},
         1,
         QStringLiteral("无法写入PDF文件")},
    };
    for (const Case &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(c.errStart)) << r.err.toStdString();
    }
}

// On a full disk the export fails with the program's message alone: libxlsxwriter's own
// "[ERROR]" lines stay off standard error, the old file stays, no temporary file is left.
TEST_F(OutputCli, ExportOnAFullDiskSaysSoInItsOwnWords)
{
    const QString folder = path(QStringLiteral("out"));
    // The helper is tied to the out folder; release() is called once the child has finished,
    // before the checks.
    marqivo::testing::FullDisk disk(folder);
    const QString target = folder + QStringLiteral("/成绩.xlsx");
    {
        // A known earlier export sits at the target, so the test can show that a failed export
        // leaves it untouched.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the old export");
    }
    QProcess p;
    // With a mount, the disk itself is filled using 4096. Without one, the same figure limits the
    // child process, which has to be set on p before start().
    if (disk.mounted())
        disk.fill(4096);
    else
        marqivo::testing::FullDisk::limitChild(p, 4096);
    p.start(QStringLiteral(MARQIVO_CLI),
            {QStringLiteral("--dir"), dir.path(), QStringLiteral("export"), QStringLiteral("--db"), db,
             QStringLiteral("--table"), QStringLiteral("scores"), QStringLiteral("--out"), target});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    disk.release();
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("导出失败,文件无法写入:"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("[ERROR]")) || err.contains(QStringLiteral("[WARNING]")))
        << err.toStdString();
    EXPECT_EQ(read(target), QByteArray("the old export"));
    // Hidden files are listed too, so a leftover temporary file would show. The helper's own file
    // named filler is dropped before comparing.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("filler"));
    EXPECT_EQ(files, QStringList{QStringLiteral("成绩.xlsx")});
}

TEST_F(OutputCli, PrintFollowsTheSettingsFile)
{
    const QString pdf = path(QStringLiteral("报表.pdf"));
    const QStringList args = {QStringLiteral("print"),   QStringLiteral("--db"),   db,
                              QStringLiteral("--table"), QStringLiteral("scores"), QStringLiteral("--exam"),
                              QStringLiteral("期中"),    QStringLiteral("--pdf"),  pdf};
    const CliRun r = cli(args);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    const QByteArray bytes = read(pdf);
    // A PDF file starts with the %PDF signature.
    EXPECT_TRUE(bytes.startsWith("%PDF"));

    // Every column of the grid turned off: nothing to print.
    const CliRun columns = cli({QStringLiteral("show"), QStringLiteral("--db"), db});
    // Column count is the commas in the first printed line plus one. For example "学号,姓名,语文\n" has
    // 2 commas, giving 3 columns.
    const int count = int(columns.out.left(columns.out.indexOf('\n')).count(',')) + 1;
    QStringList zeros;
    for (int i = 0; i < count; ++i)
        zeros << QStringLiteral("0");
    {
        // Writes 打印字段 with one 0 per column, for example "0,0,0" for three columns, so every
        // column is turned off.
        QFile ini(path(QStringLiteral("成绩打印信息.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            (QStringLiteral("[高级表格打印]\n打印字段=") + zeros.join(',') + QStringLiteral("\n")).toUtf8());
    }
    // The earlier PDF is removed first, so the exists check afterwards shows the failing print
    // wrote nothing.
    QFile::remove(pdf);
    const CliRun none = cli(args);
    EXPECT_EQ(none.exit, 1);
    EXPECT_EQ(none.err, QStringLiteral("当前没有可打印的内容，请选择要打印的列。\n"));
    EXPECT_FALSE(QFile::exists(pdf));
}
